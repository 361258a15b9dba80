/*
 * Shows and unlocks the cursor once, provided there is an input service.
 */
#include "menus/MenuCursor.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace rb {

void MenuCursor::OnFirstFrame() {
  if (Input* input = GetEngine().Service<Input>()) {
    input->SetCursorVisible(true);
    input->SetCursorLock(CursorLockMode::None);
  }
}

}  // namespace rb
