/*
 * Keeps a component's enabled state in step with its hooks and runs its timed sequences.
 * SetEnabled leads to UpdateLive, which calls OnEnable or OnDisable only when the combined state
 * really changes. StartSequence stores a sequence with a due time, and ResumeDueSequences runs
 * those that are due, reschedules them and drops finished ones. The engine services are reached
 * through the owning object, so those getters need `object` to be set.
 */
#include "engine/core/Behaviour.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace rb {

Behaviour::Behaviour() : life(MakeLifeToken()) {}

Behaviour::~Behaviour() = default;

Transform& Behaviour::GetTransform() const { return object->GetTransform(); }
Scene& Behaviour::GetScene() const { return object->GetScene(); }
Engine& Behaviour::GetEngine() const { return object->GetScene().GetEngine(); }
Log& Behaviour::GetLog() const { return GetEngine().GetLog(); }
const Time& Behaviour::GetTime() const { return GetEngine().GetTime(); }
Random& Behaviour::GetRandom() const { return GetEngine().GetRandom(); }

void Behaviour::Describe(nlohmann::json& out) const { out["enabled"] = enabled; }

bool Behaviour::IsActiveAndEnabled() const { return enabled && !destroyed && object && object->ActiveInHierarchy(); }

void Behaviour::SetEnabled(bool value) {
  if (enabled == value) return;
  enabled = value;
  // Before creation only the flag is stored; no hook fires.
  if (created) UpdateLive();
}

void Behaviour::UpdateLive() {
  bool now = IsActiveAndEnabled();
  if (now == live) return;
  // Stored before the hook runs, so an OnEnable that disables its own behaviour still gets a
  // matching OnDisable.
  live = now;
  if (now)
    OnEnable();
  else
    OnDisable();
}

void Behaviour::ScheduleWait(OwnedSequence& s) const {
  const Time& t = GetEngine().GetTime();
  const WaitRequest& w = s.sequence.Wait();
  // Counts from the current time, not the previous due time: a 0.5 s wait due at 10.5 but resumed
  // at 10.52 is next due at 11.02.
  s.due = (w.clock == WaitClock::Game ? t.GameTime() : t.RealTime()) + w.seconds;
}

SequenceId Behaviour::StartSequence(Sequence sequence) {
  // Real ids start at 1, so 0 can mean that nothing is left to run.
  if (sequence.Done()) return 0;  // finished in its first step
  SequenceId id = nextSequenceId++;
  sequences.push_back({id, std::move(sequence), 0.0});
  ScheduleWait(sequences.back());
  if (!inSequenced) GetScene().AddSequenced(*this);
  return id;
}

void Behaviour::StopSequence(SequenceId id) {
  for (auto& s : sequences)
    if (s.id == id) {
      s.stopped = true;
      s.sequence.Reset();  // removed at the next resume pass; safe while it runs
    }
}

void Behaviour::StopAllSequences() {
  for (auto& s : sequences) {
    s.stopped = true;
    s.sequence.Reset();
  }
}

bool Behaviour::SequenceRunning(SequenceId id) const {
  return std::any_of(sequences.begin(), sequences.end(),
                     [id](const OwnedSequence& s) { return s.id == id && !s.sequence.Done(); });
}

void Behaviour::ResumeDueSequences() {
  if (sequences.empty()) return;
  const Time& t = GetEngine().GetTime();
  // Each sequence resumes at most once per pass; sequences started during the pass wait for the next.
  std::size_t count = sequences.size();
  for (std::size_t i = 0; i < count && i < sequences.size(); ++i) {
    if (destroyed) return;
    auto& s = sequences[i];
    if (s.stopped || s.sequence.Done()) continue;
    double now = s.sequence.Wait().clock == WaitClock::Game ? t.GameTime() : t.RealTime();
    // The small tolerance keeps rounding in the summed times from delaying a sequence by another
    // pass.
    if (now + 1e-9 < s.due) continue;
    // Move the frame out while it runs: the routine may start or stop other sequences of ours.
    Sequence running = std::move(s.sequence);
    SequenceId id = s.id;
    running.Resume();
    if (destroyed) return;
    // Looked up again by id, because a sequence started inside Resume may have reallocated the
    // vector and left `s` dangling. A slot stopped meanwhile does not get its routine back.
    for (auto& slot : sequences) {
      if (slot.id == id) {
        if (!running.Done() && !slot.stopped) {
          slot.sequence = std::move(running);
          ScheduleWait(slot);
        }
        break;
      }
    }
  }
  std::erase_if(sequences, [](const OwnedSequence& s) { return s.stopped || s.sequence.Done(); });
}

}  // namespace rb
