// BloodPool: the scene's blood effects, kept and sprayed again instead of made and destroyed at every
// blow. Each template has its own pool; an instance whose time is up rests where it is (active, its
// spray disabled and its particle list empty) until a blow of the same template wants it again.
// Resting in place rather than deactivating leaves the scene's hierarchy alone, so a brawl does not
// send the kept object and component lists back to a walk at every blow.
// Reach it with scene.System<BloodPool>().
#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/Template.h"

namespace rb {

class BloodDecals;
class Scene;
class SceneObject;

class BloodPool : public SceneSystem {
 public:
  static constexpr int kPhaseOrder = SystemOrder::kDecals + 10;  // after the delayed destroys, as they were
  static constexpr std::size_t kDefaultKeep = 48;                // resting instances kept per template
  // The first blow of a template makes this many at once (the rest resting), about what a brawl of a
  // few fighters has in the air at a time, so that the pool stops growing early in a match.
  static constexpr std::size_t kFirstBatch = 8;

  explicit BloodPool(Scene& scene);

  // An instance of `tpl` placed at `position` facing `rotation`, for `lifetime` seconds of game time:
  // a resting one sprayed again, or a new one. A template without BloodDecals on its root is not
  // pooled: its instance is destroyed after `lifetime`, as any other.
  SceneObject& Spawn(const TemplateRef& tpl, const glm::vec3& position, const glm::quat& rotation, double lifetime);
  // Instances of `tpl` the pool holds, in use or resting.
  std::size_t Held(const Template& tpl) const;
  std::size_t Resting(const Template& tpl) const;
  void SetKeep(std::size_t perTemplate) { keep = perTemplate; }

  void EndFrame() override;  // the instances whose time is up go to rest

 private:
  struct Entry {
    Ref<SceneObject> object;
    Ref<BloodDecals> blood;
    double due = 0.0;
    bool busy = false;
  };
  struct Pool {
    TemplateRef tpl;
    bool pooled = true;  // false: its instances have no BloodDecals and are destroyed instead
    std::vector<Entry> entries;
  };
  Pool& PoolFor(const TemplateRef& tpl);
  const Pool* Find(const Template& tpl) const;

  Scene& scene;
  std::vector<Pool> pools;
  std::size_t keep = kDefaultKeep;
};

}  // namespace rb
