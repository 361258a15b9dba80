#include "menus/PauseGame.h"

#include <nlohmann/json.hpp>

#include "engine/app/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "platform/AdService.h"
#include "platform/DeviceInfo.h"
#include "platform/TimeScaleService.h"

namespace rb {

void PauseGame::OnFrame() {
  const Input* input = GetEngine().Service<Input>();
  if (input && input->GetKeyDown(Key::Escape)) PauseGameControl();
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
    if (input) {
      input->SetCursorVisible(mobile);
      input->SetCursorLock(mobile ? CursorLockMode::None : CursorLockMode::Locked);
    }
    pauseMenu->SetActive(false);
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
