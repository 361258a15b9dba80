// LevelUpManager: the player's level and the points towards the next one, shown as a number and a
// fill bar and kept in the preference store. Won matches are the only source of points.
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class Image;
class TextLabel;

class LevelUpManager : public Behaviour {
  RB_BEHAVIOUR(LevelUpManager)
 public:
  // --- Run time (loaded at creation so the match manager sees the level at its first frame) ---
  std::int32_t curentLevel = 1;   // the player's level, from 1
  std::int32_t curentPoints = 0;  // points towards the next level, below maxPoints
  std::int32_t maxPoints = 100;   // points the next level needs
  // --- Scene ---
  Ref<Image> levelFillImage;  // optional: curentPoints / maxPoints
  Ref<TextLabel> levelText;   // shows curentLevel

  // Adds points and gains at most one level when they reach the threshold; shows and stores the result.
  void AddPoints(std::int32_t amount);
  void UpdateUI();
  void SaveProgress();

  void OnCreate() override;
  void Describe(nlohmann::json& out) const override;
};

}  // namespace rb
