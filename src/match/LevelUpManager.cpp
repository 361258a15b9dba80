#include "match/LevelUpManager.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "match/MatchMath.h"
#include "match/SavedKeys.h"

namespace rb {

namespace {

// The next threshold: one and a half times the old one in single precision, rounded up. Saturates
// rather than overflowing on a tampered save.
std::int32_t NextThreshold(std::int32_t current) {
  float next = std::ceil(static_cast<float>(current) * 1.5f);
  return match::TruncateToInt32(static_cast<double>(next));
}

}  // namespace

void LevelUpManager::OnCreate() {
  // At creation, not at the first frame: the match manager reads the level at its own first frame.
  if (!levelText) GetLog().Errorf("[LevelUpManager] {}: не задано поле levelText", Object().Path());
  PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  if (prefs && keys::Has(*prefs, keys::kLevelUp)) {
    // "levelup" decides for all three; the other two are read with their defaults whatever they hold.
    curentLevel = keys::ReadDefaultOnly(*prefs, keys::kLevelUp);
    curentPoints = keys::ReadDefaultOnly(*prefs, keys::kLevelUpPoints);
    maxPoints = keys::ReadDefaultOnly(*prefs, keys::kLevelUpMaxPoints);
  } else {
    curentLevel = keys::kLevelUp.firstStart;
    curentPoints = keys::kLevelUpPoints.firstStart;
    maxPoints = keys::kLevelUpMaxPoints.firstStart;
  }
  UpdateUI();
}

void LevelUpManager::AddPoints(std::int32_t amount) {
  curentPoints = match::SaturatingAdd(curentPoints, amount);
  if (curentPoints >= maxPoints) {
    // One level per call at most; the surplus is dropped.
    curentLevel = match::SaturatingAdd(curentLevel, 1);
    curentPoints = 0;
    maxPoints = NextThreshold(maxPoints);
  }
  UpdateUI();
  SaveProgress();
}

void LevelUpManager::UpdateUI() {
  if (TextLabel* label = levelText.Get()) label->SetText(std::to_string(curentLevel));
  if (Image* fill = levelFillImage.Get())
    fill->SetFillAmount(static_cast<float>(curentPoints) / static_cast<float>(maxPoints));
}

void LevelUpManager::SaveProgress() {
  PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  if (!prefs) return;
  PrefsStore::Batch batch(*prefs);
  keys::Write(*prefs, keys::kLevelUp, curentLevel);
  keys::Write(*prefs, keys::kLevelUpPoints, curentPoints);
  keys::Write(*prefs, keys::kLevelUpMaxPoints, maxPoints);
}

void LevelUpManager::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["curentLevel"] = curentLevel;
  out["curentPoints"] = curentPoints;
  out["maxPoints"] = maxPoints;
}

}  // namespace rb
