#include "engine/ui/FocusScope.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace rb {

bool FocusScope::Guarding() const {
  return pressGuard > 0.0 && GetEngine().GetTime().RealTime() - openedAt < pressGuard;
}

void FocusScope::OnEnable() {
  openedAt = GetEngine().GetTime().RealTime();
  if (!needsCursor) return;
  Input* input = GetEngine().Service<Input>();
  if (!input) return;
  input->SetCursorVisible(true);
  input->SetCursorLock(CursorLockMode::None);
  // The hidden cursor still sits where the game last clicked; start it where no button is.
  input->WarpMouse(input->ScreenSize() * 0.5f);
}

void FocusScope::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["pressGuard"] = pressGuard;
  out["needsCursor"] = needsCursor;
}

}  // namespace rb
