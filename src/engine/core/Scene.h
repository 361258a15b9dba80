// Scene: owns its objects, runs their lifecycle hooks in frame order, and holds its scene systems.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/Template.h"

namespace rb {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, std::string name);
  ~Scene();  // unload: OnDisable / OnDestroy for every behaviour, sequences end
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name; }
  Engine& GetEngine() const { return engine; }

  // A new object; during a build or Instantiate its creation steps wait for the whole tree.
  SceneObject& CreateObject(std::string objectName, SceneObject* parent = nullptr);
  SceneObject& Instantiate(const Template& tpl, const glm::vec3& position = glm::vec3(0),
                           const glm::quat& rotation = glm::quat(1, 0, 0, 0), SceneObject* parent = nullptr);
  // Destroyed at the end of the frame in which `delay` seconds of game time have passed.
  void Destroy(SceneObject& object, double delay = 0.0);

  // Look-ups walk the hierarchy depth first in creation order ("scene order").
  SceneObject* Find(std::string_view objectName) const;     // active objects only
  SceneObject* FindAny(std::string_view objectName) const;  // also inactive (tests, scenarios)
  SceneObject* FindWithTag(std::string_view tag) const;     // active objects only
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  // The same list without a copy: kept between calls and walked again only after the hierarchy
  // changed (objects made, destroyed, activated, reparented or retagged). Read it at once: any such
  // change, or a first call with another tag, may rebuild it.
  const std::vector<SceneObject*>& ActiveWithTag(std::string_view tag) const;
  // These walk the hierarchy in place: no list is built (they run every frame).
  template <typename T>
  T* FindFirst() const {
    return FindFirst<T>([](T&) { return true; });
  }
  // The first T (on an active object, in scene order) for which `pred` holds.
  template <typename T, typename P>
  T* FindFirst(P&& pred) const {
    for (auto* r : roots)
      if (T* t = FirstIn<T>(*r, pred)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    FindAll(out);
    return out;
  }
  // The same into a list the caller keeps (cleared first), so that a per-frame look-up reuses its memory.
  template <typename T>
  void FindAll(std::vector<T*>& out) const {
    out.clear();
    for (auto* r : roots) CollectAll(*r, out);
  }
  // FindAll's list without a walk: kept per type and walked again only after something that bears on
  // it changed: an object with a T made, destroyed, activated or reparented, or a T added (other
  // objects coming and going leave it alone). Read it at once, changing nothing meanwhile.
  template <typename T>
  const std::vector<T*>& Kept() const {
    for (auto& k : kept)
      if (k->type == std::type_index(typeid(T))) {
        auto& list = static_cast<KeptList<T>&>(*k);
        if (list.stale) {
          FindAll(list.items);
          list.stale = false;
        }
        return list.items;
      }
    auto list = std::make_unique<KeptList<T>>();
    FindAll(list->items);
    list->stale = false;
    const std::vector<T*>& items = list->items;
    kept.push_back(std::move(list));
    return items;
  }
  // Moves whenever the hierarchy changes in a way that may bear on a kept list: an object made,
  // destroyed, activated, reparented or retagged, or a component added (tests and benchmarks watch it).
  std::uint64_t HierarchyVersion() const { return hierarchyVersion; }
  std::vector<SceneObject*> AllObjects(bool includeInactive) const;
  const std::vector<SceneObject*>& Roots() const { return roots; }

  // Scene systems, created on first use and run in each phase by their declared kPhaseOrder (equal
  // orders keep their creation order). One created during a phase joins it from the next frame on if
  // it sorts before the system that is running.
  template <OrderedSceneSystem T>
  T& System() {
    if (T* found = FindSystem<T>()) return *found;
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    AddSystem(std::type_index(typeid(T)), T::kPhaseOrder, std::move(owned));
    return ref;
  }
  template <typename T>
  T* FindSystem() const {
    for (auto& entry : systems)
      if (entry.type == std::type_index(typeid(T))) return static_cast<T*>(entry.system.get());
    return nullptr;
  }

  // Frame phases, called by the Engine in order.
  void BeginFrame();
  void RunFirstFrames();
  void RunPhysicsStep(double dt);
  void RunFrame();
  void ResumeSequences();
  void RunAnimation(double dt);
  void RunAfterFrame();
  void EndFrame();  // delayed destroys, then the systems' EndFrame

  // Building: the scene builder runs inside BeginBuild/EndBuild so creation waits for the whole scene.
  void BeginBuild() { ++buildDepth; }
  void EndBuild();

  void Snapshot(nlohmann::json& out) const;  // every object: path, active, position, components
  std::size_t BehaviourCount() const;

 private:
  friend class SceneObject;
  friend class Behaviour;
  void Register(Behaviour& b);
  void RunCreation(SceneObject& root);
  void CreateBehaviour(Behaviour& b);
  void DestroyNow(SceneObject& object);
  void DestroyTree(SceneObject& object);
  void CollectObjects(SceneObject* o, bool includeInactive, std::vector<SceneObject*>& out) const;
  void CollectTagged(SceneObject* o, std::string_view tag, std::vector<SceneObject*>& out) const;
  // What the kept tag and component lists are told: each marks only the lists it bears on as stale.
  void SubtreeChanged(SceneObject& top);  // made, destroyed, activated or reparented, with all below it
  void TagChanged(std::string_view tag);
  void ComponentAdded(Behaviour& b);
  void MarkStale(SceneObject& o);
  template <typename T, typename P>
  static T* FirstIn(const SceneObject& o, P& pred) {
    if (o.destroyed || !o.activeSelf) return nullptr;
    for (auto& c : o.components)
      if (auto* t = SceneObject::As<T>(c.get()); t && pred(*t)) return t;
    for (auto* c : o.GetTransform().Children())
      if (T* t = FirstIn<T>(c->Object(), pred)) return t;
    return nullptr;
  }
  template <typename T>
  static void CollectAll(const SceneObject& o, std::vector<T*>& out) {
    if (o.destroyed || !o.activeSelf) return;
    for (auto& c : o.components)
      if (auto* t = SceneObject::As<T>(c.get())) out.push_back(t);
    for (auto* c : o.GetTransform().Children()) CollectAll(c->Object(), out);
  }
  // Calls f on the started, active and enabled behaviours of a hook list, in creation order. A
  // behaviour whose class turns out not to have the hook (its base version ran) leaves the list.
  template <typename F>
  void ForEachLive(std::vector<Behaviour*>& list, std::uint8_t hook, F&& f);

  Engine& engine;
  std::string name;
  std::vector<std::unique_ptr<SceneObject>> objects;  // owner, creation order
  std::vector<SceneObject*> roots;
  std::vector<Behaviour*> behaviours;  // creation order; destroyed ones stay until compacted
  // The same order, each list only with the behaviours that may have that hook.
  std::vector<Behaviour*> stepHooks, frameHooks, afterFrameHooks;
  // Behaviours with sequences waiting, in creation order (by serial).
  std::vector<Behaviour*> sequenced;
  std::uint64_t sequencedChanges = 0;
  std::uint64_t nextSerial = 1;
  void AddSequenced(Behaviour& b);
  std::vector<Behaviour*> pendingFirstFrame;
  struct PendingDestroy {
    Ref<SceneObject> object;
    double due;
  };
  std::vector<PendingDestroy> pendingDestroys;
  std::vector<PendingDestroy> destroyDue, destroyLater;  // EndFrame's scratch
  std::vector<SceneObject*> treeScratch;                 // DestroyTree's
  struct SystemEntry {
    std::type_index type;
    int order;
    std::unique_ptr<SceneSystem> system;
  };
  void AddSystem(std::type_index type, int order, std::unique_ptr<SceneSystem> system);
  template <typename F>
  void ForEachSystem(F&& f);
  std::vector<SystemEntry> systems;  // sorted by order, then creation
  struct TagList {
    std::string tag;
    std::vector<SceneObject*> objects;
    bool stale = true;
  };
  mutable std::vector<std::unique_ptr<TagList>> tagLists;
  struct KeptBase {
    explicit KeptBase(std::type_index t) : type(t) {}
    virtual ~KeptBase() = default;
    virtual bool Holds(Behaviour& b) const = 0;  // b belongs in this list's type
    std::type_index type;
    bool stale = true;
  };
  template <typename T>
  struct KeptList : KeptBase {
    KeptList() : KeptBase(std::type_index(typeid(T))) {}
    bool Holds(Behaviour& b) const override { return SceneObject::As<T>(&b) != nullptr; }
    std::vector<T*> items;
  };
  mutable std::vector<std::unique_ptr<KeptBase>> kept;
  std::vector<SceneObject*> staleScratch;  // SubtreeChanged's walk
  std::uint64_t hierarchyVersion = 1;
  int buildDepth = 0;
  bool unloading = false;
  bool needsCompact = false;
};

}  // namespace rb
