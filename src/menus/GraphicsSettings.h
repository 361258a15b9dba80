// GraphicsSettings: the quality dropdown. It shows the level in use and switches the engine's quality
// level when an entry is chosen. Nothing is stored: each run starts at the default level.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiEvent.h"

namespace rb {

class Dropdown;

class GraphicsSettings : public Behaviour {
  RB_BEHAVIOUR(GraphicsSettings)
 public:
  Ref<Dropdown> graphicsDropdown;  // scene; entry i is quality level i

  void OnGraphicsQualityChanged(int index);

  void OnFirstFrame() override;
  void OnDestroy() override;
  void Describe(nlohmann::json& out) const override;

 private:
  ListenerId listener = 0;
};

}  // namespace rb
