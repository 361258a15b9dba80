// Behaviour: a component on a SceneObject with an enabled flag and optional engine hooks.
// Every component in the engine (colliders, UI elements, the game's logic) is a Behaviour.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

namespace rb {

class SceneObject;
class Scene;
class Engine;
class Transform;
class Log;
class Time;
class Random;
struct Contact;

using SequenceId = int;

// Reading a game behaviour's header: each field carries a trailing comment that opens with a tag saying
// where its value comes from.
//   "scene;"        configured by the scene builder (src/content) before the object is created;
//                   "scene, optional" may stay empty, and the code checks it before use
//   "run time;"     set by the behaviour itself while it runs; a scene value is ignored
//   "first frame:"  looked up or read once, in OnFirstFrame, from what follows the colon
// The fields are listed in the order the game's design gives them; snapshots write them as JSON
// objects, whose keys come out sorted, so nothing may rely on that order.
// Kept spellings: some names are a public contract that saves, scenarios and players' scripts already use,
// misspelt as they are (`curentLevel`, `sensivity`, "CameraSensivity", `LanguageSetiing`). They stay so
// on purpose; do not correct them.

// Put RB_BEHAVIOUR(ClassName) in every concrete behaviour: it names the type in snapshots and the console.
#define RB_BEHAVIOUR(Name) \
 public:                   \
  const char* TypeName() const override { return #Name; }

class Behaviour {
 public:
  Behaviour();
  virtual ~Behaviour();
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  virtual const char* TypeName() const = 0;

  SceneObject& Object() const { return *object; }
  Transform& GetTransform() const;
  Scene& GetScene() const;
  Engine& GetEngine() const;
  Log& GetLog() const;
  const Time& GetTime() const;
  Random& GetRandom() const;

  bool Enabled() const { return enabled; }
  void SetEnabled(bool value);
  bool IsActiveAndEnabled() const;  // enabled and its object active in the hierarchy
  bool Started() const { return started; }
  const LifeToken& Life() const { return life; }

  // Hooks, all optional, all on the main thread (see Engine::RunFrame for the order).
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnFirstFrame() {}
  // The base versions of the three per-frame hooks only note that the class has none, so the scene
  // stops calling it there (a crowd has thousands of behaviours, few of them with each hook).
  virtual void OnPhysicsStep() { missingHooks |= kNoPhysicsStep; }
  virtual void OnContactBegin(const Contact&) {}
  virtual void OnFrame() { missingHooks |= kNoFrame; }
  virtual void OnAfterFrame() { missingHooks |= kNoAfterFrame; }
  virtual void OnDestroy() {}

  // Writes this component's fields for snapshots: the game's field names and values.
  virtual void Describe(nlohmann::json& out) const;

  // Adopts a sequence that has already run its first step; it resumes when its wait is over.
  SequenceId StartSequence(Sequence sequence);
  void StopSequence(SequenceId id);
  void StopAllSequences();
  bool SequenceRunning(SequenceId id) const;

 private:
  friend class Scene;
  friend class SceneObject;

  struct OwnedSequence {
    SequenceId id;
    Sequence sequence;
    double due;  // on the clock of its current wait
    bool stopped = false;
  };
  void ScheduleWait(OwnedSequence& s) const;
  void ResumeDueSequences();
  void UpdateLive();  // calls OnEnable/OnDisable when enabled-and-active changed

  static constexpr std::uint8_t kNoPhysicsStep = 1, kNoFrame = 2, kNoAfterFrame = 4;
  SceneObject* object = nullptr;
  std::uint64_t serial = 0;       // its place in the scene's creation order
  std::uint8_t missingHooks = 0;  // the per-frame hooks found to be the base's
  bool inSequenced = false;       // in the scene's list of behaviours with sequences
  bool enabled = true;
  bool created = false;  // OnCreate ran
  bool started = false;  // OnFirstFrame ran
  bool live = false;     // enabled-and-active as last notified through OnEnable/OnDisable
  bool destroyed = false;
  std::int64_t createdFrame = 0;
  LifeToken life;
  std::vector<OwnedSequence> sequences;
  SequenceId nextSequenceId = 1;
};

}  // namespace rb
