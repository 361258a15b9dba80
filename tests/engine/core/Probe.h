// A behaviour that records every hook it receives, so tests can read the lifecycle order back.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"

namespace rb::test {

// Probes usually share one log, where each hook adds "name:hook", so the order of calls across
// objects can be compared as one list. The line is added before a callback runs, so whatever the
// callback causes is logged after it.
class Probe : public Behaviour {
  RB_BEHAVIOUR(Probe)
 public:
  Probe(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void OnCreate() override { Add("create"); }
  void OnEnable() override { Add("enable"); }
  void OnDisable() override { Add("disable"); }
  void OnFirstFrame() override {
    Add("first");
    if (onFirst) onFirst();
  }
  void OnPhysicsStep() override { Add("step"); }
  void OnFrame() override {
    Add("frame");
    if (onFrame) onFrame();
  }
  void OnAfterFrame() override { Add("after"); }
  void OnDestroy() override { Add("destroy"); }
  void Add(const std::string& what) { log.push_back(name + ":" + what); }

  // Held by reference: the vector must outlive the probe, whose destroy hook still writes to it.
  std::vector<std::string>& log;
  std::string name;
  std::function<void()> onFirst;
  std::function<void()> onFrame;
  int seenField = 0;
};

}  // namespace rb::test
