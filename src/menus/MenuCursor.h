// MenuCursor: a menu needs the pointer. At its first frame it shows the cursor and frees it, whatever
// the scene before left it as (a level's camera locks it while the match runs).
#pragma once

#include "engine/core/Behaviour.h"

namespace rb {

class MenuCursor : public Behaviour {
  RB_BEHAVIOUR(MenuCursor)
 public:
  void OnFirstFrame() override;
};

}  // namespace rb
