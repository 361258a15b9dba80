// MenuManager: the menu scene's anchor object. It has no fields and does nothing itself.
#pragma once

#include "engine/core/Behaviour.h"

namespace rb {

class MenuManager : public Behaviour {
  RB_BEHAVIOUR(MenuManager)
 public:
  void OnFirstFrame() override {}
  void OnFrame() override {}
};

}  // namespace rb
