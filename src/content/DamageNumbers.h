// DamageNumbers: with the "damageNumbers" setting on, each blow's damage floats up over the fighter it
// struck and fades. It watches the fighters' health from the HUD, so the fighters need not know of it.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class SceneObject;
class TextLabel;

class DamageNumbers : public Behaviour {
  RB_BEHAVIOUR(DamageNumbers)
 public:
  static constexpr double kLifetime = 0.9;    // seconds of game time a number shows
  static constexpr float kRise = 90.0f;       // canvas units it climbs over its life
  static constexpr float kHeadHeight = 2.1f;  // above the fighter's origin

  Ref<SceneObject> canvas;  // where the numbers are drawn

  int Showing() const { return static_cast<int>(numbers.size()); }

  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  struct Watched {
    Ref<SceneObject> fighter;
    float health = 0.0f;
  };
  struct Number {
    Ref<SceneObject> label;
    Ref<SceneObject> fighter;
    double born = 0.0;
  };
  void Spawn(SceneObject& fighter, float amount);
  void Place(Number& n, double now);

  std::vector<Watched> watched;
  std::vector<Watched> watchedNext;
  struct Drop {
    SceneObject* fighter;
    float amount;
  };
  std::vector<Drop> drops;  // this frame's blows
  std::vector<Number> numbers;
  int spawned = 0;
};

}  // namespace rb
