#include "menus/PauseGame.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "platform/AdService.h"
#include "platform/DeviceInfo.h"
#include "platform/TimeScaleService.h"

namespace rb {

void PauseGame::OnFrame() {
  const Input* input = GetEngine().Service<Input>();
  if (!input || !input->GetActionDown(InputAction::Pause)) return;
  // An open dropdown (or another dialog) took the key as "back".
  if (const EventSystem* events = GetScene().FindSystem<EventSystem>(); events && events->BackHandledThisFrame())
    return;
  PauseGameControl();
}

void PauseGame::PauseGameControl() {
  Engine& engine = GetEngine();
  // The service is a view of the engine's own scale; a stand-in reads and writes the same value.
  TimeScaleService standIn(engine.GetTime(), engine.GetLog());
  TimeScaleService* scale = engine.Service<TimeScaleService>();
  if (!scale) scale = &standIn;
  Input* input = engine.Service<Input>();

  if (pauseMenu && pauseMenu->ActiveInHierarchy()) {
    const DeviceInfo* device = engine.Service<DeviceInfo>();
    bool mobile = device && device->IsMobile();
    pauseMenu->SetActive(false);
    // Resuming over a win or lose panel gives the cursor back to the panel, not to the camera.
    const EventSystem* events = GetScene().FindSystem<EventSystem>();
    bool panelNeedsCursor = events && events->CursorWanted();
    if (input) {
      input->SetCursorVisible(mobile || panelNeedsCursor);
      input->SetCursorLock(mobile || panelNeedsCursor ? CursorLockMode::None : CursorLockMode::Locked);
    }
    scale->SetScale(1.0f);
    return;
  }
  // Held: the scale was left at 0 by a transition out of a paused level.
  if (scale->GetScale() == 0.0f) return;
  if (input) {
    input->SetCursorVisible(true);
    input->SetCursorLock(CursorLockMode::None);
  }
  if (pauseMenu) pauseMenu->SetActive(true);
  if (AdService* ads = engine.Service<AdService>()) ads->ShowInterstitial();
  scale->SetScale(0.0f);
}

void PauseGame::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["pauseMenu"] = bool(pauseMenu);
}

}  // namespace rb
