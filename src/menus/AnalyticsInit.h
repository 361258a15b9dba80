// AnalyticsInit: starts the analytics service at its first frame and reports "test_event".
#pragma once

#include "engine/core/Behaviour.h"

namespace rb {

class AnalyticsInit : public Behaviour {
  RB_BEHAVIOUR(AnalyticsInit)
 public:
  static constexpr const char* kStartEvent = "test_event";

  void OnFirstFrame() override;
};

}  // namespace rb
