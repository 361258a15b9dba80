/*
 * Turns the game time passed since the last Restart into a fill amount from 0 to 1 and sets it on
 * the image every frame.
 */
#include "menus/LoadingProgress.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/ui/Image.h"

namespace rb {

void LoadingProgress::Restart() {
  start = GetTime().GameTime();
  if (Image* image = fill.Get()) image->SetFillAmount(0.0f);
}

float LoadingProgress::Progress() const {
  // A wait of zero or less counts as finished, which also avoids a division by zero. With 5
  // seconds, 2 seconds after the start give 0.4, and from 5 on the result stays 1.
  if (seconds <= 0.0) return 1.0f;
  return static_cast<float>(std::clamp((GetTime().GameTime() - start) / seconds, 0.0, 1.0));
}

void LoadingProgress::OnFrame() {
  if (Image* image = fill.Get()) image->SetFillAmount(Progress());
}

void LoadingProgress::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["seconds"] = seconds;
  out["progress"] = Progress();
}

}  // namespace rb
