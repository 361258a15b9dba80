// Small arenas built in code for the fighter tests: a floor, a main camera, fighters with a body, a
// capsule, an animator and their controller and health, and weapons with hit detection. Each test
// adds what it needs through `build`, then calls Load(); physics steps headless at 1/60 s frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "fighters/AiHP.h"
#include "fighters/AttackEvent.h"
#include "fighters/PlayerHP.h"
#include "fighters/RagdollEnemyAI.h"
#include "fighters/RagdollRigidbodyController.h"
#include "fighters/SwordBloodSpawner.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"
#include "support/GamePlatform.h"

namespace rb::test {

// Every parameter the fighters write, and no transitions: a trigger stays set until the test reads it.
inline std::shared_ptr<const AnimatorController> ParameterController() {
  static const auto controller = AnimatorController::FromJson(nlohmann::json::parse(R"({
      "parameters": [
        {"name": "isWalking", "type": "bool"}, {"name": "Block", "type": "bool"}, {"name": "Action", "type": "bool"},
        {"name": "Sword", "type": "float"}, {"name": "Hand", "type": "float"}, {"name": "Pitchforks", "type": "float"},
        {"name": "Axe", "type": "float"}, {"name": "Mace", "type": "float"},
        {"name": "AttackSword", "type": "trigger"}, {"name": "AttackHand", "type": "trigger"},
        {"name": "AttackPitchforks", "type": "trigger"}, {"name": "AttackAxe", "type": "trigger"},
        {"name": "Hit", "type": "trigger"}, {"name": "Death", "type": "trigger"},
        {"name": "WalkForward", "type": "float", "default": 1}],
      "layers": [{"name": "Base", "default": "Idle", "states": [{"name": "Idle"}, {"name": "Fall"}]}]})"),
                                                              "fighter-test", "fighter-test.controller.json",
                                                              [](std::string_view) { return nullptr; });
  return controller;
}

// A sword swing whose clip opens the attack window at 0.1 s and closes it at 0.4 s.
inline std::shared_ptr<const AnimatorController> SwingController() {
  static const auto strike = std::make_shared<const AnimationClip>(AnimationClip::FromJson(
      nlohmann::json::parse(R"({"length": 0.6, "events": [{"time": 0.05, "name": "PlaySwordSound"},
          {"time": 0.1, "name": "Attack"}, {"time": 0.4, "name": "StopAttack"}]})"),
      "Strike", "Strike.json"));
  static const auto controller =
      AnimatorController::FromJson(nlohmann::json::parse(R"({
      "parameters": [{"name": "isWalking", "type": "bool"}, {"name": "Sword", "type": "float"},
                     {"name": "AttackSword", "type": "trigger"}, {"name": "Hit", "type": "trigger"},
                     {"name": "Death", "type": "trigger"}],
      "layers": [{"name": "Base", "default": "Idle",
        "states": [{"name": "Idle"}, {"name": "Strike", "clip": "Strike"}],
        "transitions": [
          {"from": "Idle", "to": "Strike", "when": [{"param": "AttackSword"}], "duration": 0},
          {"from": "Strike", "to": "Idle", "exitTime": 1.0, "duration": 0}]}]})"),
                                   "swing-test", "swing-test.controller.json",
                                   [](std::string_view name) { return name == "Strike" ? strike : nullptr; });
  return controller;
}

// Added after a controller, it sees each step the velocity the controller set, before the world
// steps (and friction takes its share).
class VelocityProbe : public Behaviour {
  RB_BEHAVIOUR(VelocityProbe)
 public:
  glm::vec3 velocity{0.0f};
  void OnPhysicsStep() override {
    if (auto* body = Object().GetComponent<PhysicsBody>()) velocity = body->Velocity();
  }
};

inline ClipRef Clip(const char* name) { return AudioClip::Tone(name, 0.05); }

struct FighterFixture : ::testing::Test, GamePlatform {
  std::function<void(Scene&)> build;  // the test's own content, after the floor and the camera
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    Provide(kDevice | kPrefs | kInput);
    engine.GetTrace().KeepInMemory(true);
    engine.Scenes().Register("Arena", [this](Scene& s) {
      auto& floor = s.CreateObject("Floor");
      floor.SetLayer(Layers::kGround);
      floor.GetTransform().SetPosition({0, -0.5f, 0});
      floor.AddComponent<Collider>().SetBox({200, 1, 200});
      camera = &s.CreateObject("Camera");
      camera->SetTag("MainCamera");
      camera->GetTransform().SetPosition({0, 3, -6});  // behind the origin, looking along +Z
      camera->AddComponent<Camera>().SetMain(true);
      // The HUD the healths look up.
      s.CreateObject("HPText").AddComponent<TextLabel>();
      s.CreateObject("HPBar").AddComponent<Image>();
      s.CreateObject("EnemyHPPanelSpawn");
      if (build) build(s);
    });
  }

  void Load() { ASSERT_TRUE(engine.Scenes().LoadNow("Arena")); }
  Scene& S() { return *engine.CurrentScene(); }
  void Frame() { engine.RunFrame(kFrame); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  double Now() const { return engine.GetTime().GameTime(); }

  // A fighter's root: tag, layer, a 70 kg body and a standing capsule, an animator.
  static SceneObject& FighterRoot(Scene& s, const std::string& name, const std::string& tag, int layer,
                                  glm::vec3 position,
                                  std::shared_ptr<const AnimatorController> controller = ParameterController()) {
    auto& root = s.CreateObject(name);
    root.SetTag(tag);
    root.SetLayer(layer);
    root.GetTransform().SetPosition(position);
    root.AddComponent<PhysicsBody>(70.0f);
    root.AddComponent<Collider>().SetCapsule(0.35f, 1.8f, Axis::Y, {0, 0.9f, 0});
    root.AddComponent<Animator>(std::move(controller));
    return root;
  }

  static void AddHealthSound(SceneObject& root, Ref<AudioEmitter>& emitter, std::vector<ClipRef>& clips) {
    emitter =
        root.GetComponent<AudioEmitter>() ? root.GetComponent<AudioEmitter>() : &root.AddComponent<AudioEmitter>();
    clips = {Clip("ouch")};
  }

  static RagdollRigidbodyController& Player(Scene& s, glm::vec3 position = {0, 0, 0}, float hp = 100.0f) {
    auto& root = FighterRoot(s, "Player", "Player", Layers::kPlayer, position);
    auto& controller = root.AddComponent<RagdollRigidbodyController>();
    auto& health = root.AddComponent<PlayerHP>();
    AddHealthSound(root, health.audioSource, health.hitSounds);
    health.hP = hp;
    health.ragdollController = &controller;
    return controller;
  }

  static TemplateRef EnemyBar() {
    return MakeTemplate("EnemyBar", [](SceneObject& root) {
      root.GetScene().CreateObject("HPTextEnemy", &root).AddComponent<TextLabel>();
      root.GetScene().CreateObject("HPBarEnemy", &root).AddComponent<Image>();
    });
  }

  static RagdollEnemyAI& Enemy(Scene& s, const std::string& name, glm::vec3 position, float hp = 100.0f) {
    auto& root = FighterRoot(s, name, "Ai", Layers::kAi, position);
    auto& controller = root.AddComponent<RagdollEnemyAI>();
    auto& health = root.AddComponent<AiHP>();
    AddHealthSound(root, health.audioSource, health.hitSounds);
    health.hP = hp;
    health.ragdollController = &controller;
    health.hpBarObject = EnemyBar();
    return controller;
  }

  // A blade under `holder`: a box collider on the weapon layer (off until a window opens), its own
  // emitter, and hit detection that hurts the layers in `mask`.
  static SwordBloodSpawner& Weapon(SceneObject& holder, const std::string& name, std::uint32_t mask, bool isPlayer,
                                   glm::vec3 localPosition = {0, 1, 0.6f}) {
    auto& weapon = holder.GetScene().CreateObject(name, &holder);
    weapon.SetLayer(Layers::kWeapon);
    weapon.GetTransform().SetLocalPosition(localPosition);
    auto& collider = weapon.AddComponent<Collider>();
    collider.SetBox({0.1f, 0.1f, 0.8f});
    collider.SetEnabled(false);
    auto& emitter = weapon.AddComponent<AudioEmitter>();
    auto& spawner = weapon.AddComponent<SwordBloodSpawner>();
    spawner.aiLayer = mask;
    spawner.isPlayer = isPlayer;
    spawner.audioSource = &emitter;
    spawner.otherSounds = {Clip("thud")};
    spawner.hitSounds = {Clip("flesh")};
    spawner.bloodEffectTemplates = {MakeTemplate("Blood", [](SceneObject&) {})};
    return spawner;
  }

  // The AttackEvent that switches `weapons` of the fighter at `root`.
  static AttackEvent& Events(SceneObject& root, std::vector<SwordBloodSpawner*> weapons) {
    auto& events = root.AddComponent<AttackEvent>();
    for (auto* w : weapons) events.swordCollider.emplace_back(w->Object().GetComponent<Collider>());
    return events;
  }

  // Sounds played by the object at `path` since the start, from the trace.
  int Sounds(const std::string& path, const std::string& clip = "") {
    int n = 0;
    for (const auto& r : engine.GetTrace().Records())
      if (r["type"] == "sound" && r["object"] == path && (clip.empty() || r["clip"] == clip)) ++n;
    return n;
  }
  int CountNamed(const std::string& name) const {
    int n = 0;
    for (auto* o : engine.CurrentScene()->AllObjects(true))
      if (o->Name() == name) ++n;
    return n;
  }

  // Reads a trigger and clears it, so each attack counts once.
  static bool Fired(Animator& a, const char* trigger) {
    const bool set = a.IsTriggerSet(trigger);
    a.ResetTrigger(trigger);
    return set;
  }

  SceneObject* camera = nullptr;
};

}  // namespace rb::test
