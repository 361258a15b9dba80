// LoadingProgress: the loading panel's bar, filling over the level's loading wait in game time (so it
// stalls while an advertisement holds the game, as the wait itself does).
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class Image;

class LoadingProgress : public Behaviour {
  RB_BEHAVIOUR(LoadingProgress)
 public:
  Ref<Image> fill;       // a filled image
  double seconds = 5.0;  // the wait it shows

  void Restart();  // a level was chosen: the wait starts now
  float Progress() const;

  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  double start = 0.0;
};

}  // namespace rb
