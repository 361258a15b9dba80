// ColourblindPalette: a graphic's two colours, the usual one and the one for the "colourblind" setting,
// switched as the setting changes. The colour-blind palette rests on neither red against green nor gold
// against grey: good and chosen things turn blue, dangerous ones orange, and a marked selection also gets
// a dark outline, so it shows without telling colours apart at all.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"

namespace rb {

class Graphic;

namespace palette {
// Contrasts are WCAG's, against the shop's light entries (0.85, 0.87, 0.92) unless said otherwise.
// In place of gold: a light sky blue, apart from every skin swatch (the blue one 2.7:1), and a dark rim.
inline constexpr glm::vec4 kChosenBlue{0.55f, 0.78f, 1.0f, 1.0f};
inline constexpr glm::vec4 kGoodBlue{0.35f, 0.62f, 1.0f, 1.0f};      // in place of green buttons: dark ink 6.8:1
inline constexpr glm::vec4 kOwnedInk{0.06f, 0.36f, 0.16f, 1.0f};     // dark green text: 6.0:1 (the old green 1.6:1)
inline constexpr glm::vec4 kOwnedInkBlue{0.05f, 0.2f, 0.55f, 1.0f};  // 8.3:1
inline constexpr glm::vec4 kSelectionRim{0.04f, 0.04f, 0.08f, 1.0f};
}  // namespace palette

class ColourblindPalette : public Behaviour {
  RB_BEHAVIOUR(ColourblindPalette)
 public:
  ColourblindPalette() = default;
  ColourblindPalette(const glm::vec4& usual, const glm::vec4& colourblind, bool outlineWhenOn = false)
      : usual(usual), colourblind(colourblind), outlineWhenOn(outlineWhenOn) {}

  // Colours the graphic on its own object, by the setting in use.
  void Apply();
  bool On() const { return on; }

  void OnCreate() override;
  void OnEnable() override { Apply(); }
  void OnDestroy() override;
  void Describe(nlohmann::json& out) const override;

 private:
  glm::vec4 usual{1.0f};
  glm::vec4 colourblind{1.0f};
  bool outlineWhenOn = false;
  bool on = false;
  int listener = 0;
};

// Adds the palette to `graphic`'s object, usual colour = its colour now.
ColourblindPalette& UsePalette(Graphic& graphic, const glm::vec4& colourblind, bool outlineWhenOn = false);

}  // namespace rb
