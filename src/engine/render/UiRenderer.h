// UiRenderer: draws the scene's canvases through a UiPainter, back to front as the EventSystem orders
// them: images (flat, sprite, filled), text labels at their exact pixel size, outlines and video panels.
//
// Sprites are names. Built-in shapes need no picture:
//   ""            a plain rectangle
//   "rounded"     a panel with rounded corners (16 canvas units); "rounded:24" picks the radius
//   "pill", "circle"   corners as round as the shorter side allows (buttons, joystick knobs)
//   "ring", "ring:8"   a circle's outline, 6 or the given canvas units wide (the joystick's rim)
// Any other name is a picture given to RegisterSprite (icons); an unknown one draws as a rectangle
// and is reported once. A VideoPlayer's clip is a registered sprite strip (its frames side by side),
// or, when none is registered under its name, a spinning ring of dots in the image's colour.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/PixelImage.h"
#include "engine/render/ScreenRect.h"

namespace rb {

class LayoutRect;
class Log;
class Scene;
class UiPainter;
class Graphic;

class UiRenderer {
 public:
  UiRenderer() = default;
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Needs a current GL context. Replaces a sprite of the same name.
  void RegisterSprite(const std::string& name, const PixelImage& image);
  bool HasSprite(const std::string& name) const { return sprites.count(name) > 0; }

  // `screen` is the drawable size in pixels; canvases laid out for another screen size are stretched to it.
  void Draw(const Scene& scene, UiPainter& painter, glm::ivec2 screen, Log& log);

  // Where an element lands in a frame of `screen` pixels, from the top-left as in a screenshot
  // (tests check HUD regions in captures with it).
  static ScreenRect PixelRect(const LayoutRect& rect, glm::ivec2 screen);

  // Where the last Draw put something visible, in pixels: overlays drawn over the UI keep clear of it.
  const std::vector<ScreenRect>& DrawnBoxes() const { return drawn; }
  void ForgetDrawn() { drawn.clear(); }  // a frame that drew no scene UI
  // A box of `size` in a corner or at the middle of an edge of `screen`, `margin` inside it, chosen to
  // cover as little of `taken` as it can; on a tie the bottom middle, then the bottom corners, first.
  // It never meets a box of `keepOff` (another overlay, such as the console) while some spot is clear of them.
  static ScreenRect PlaceClear(glm::ivec2 screen, glm::vec2 size, float margin, const std::vector<ScreenRect>& taken,
                               const std::vector<ScreenRect>& keepOff = {});

  // The font size, at most `size` and never below half of it, at which `text` fits a box of `width` by
  // `height`: on one line, or (`wrap`) on lines broken between words only, no word cut in two.
  // `measure(text, size, maxWidth)` gives the size the text takes, wrapped at a finite maxWidth.
  using MeasureFn = std::function<glm::vec2(std::string_view text, float size, float maxWidth)>;
  static float FitFontSize(const MeasureFn& measure, std::string_view text, float size, float width, float height,
                           bool wrap);

  struct Shape {
    float radius = 0.0f;   // canvas units; negative means "as round as the shorter side allows"
    float ring = 0.0f;     // outline width in canvas units, 0 for a filled shape
    bool picture = false;  // a registered sprite
    bool known = true;
  };
  Shape ShapeOf(const std::string& sprite) const;

 private:
  struct Texture {
    unsigned int id = 0;
    glm::ivec2 size{0};
  };
  void DrawGraphic(const Graphic& graphic, UiPainter& painter, glm::ivec2 screen, Log& log, bool focused = false);

  std::map<std::string, Texture> sprites;
  std::set<std::string> reported;  // unknown sprites already warned about
  std::vector<ScreenRect> drawn;   // kept between frames, so the frame allocates nothing
  // The font size at which a label's text fits its box, by label, remembered while text and box stay.
  struct Fit {
    std::string text;
    float size = 0.0f, width = 0.0f, height = 0.0f;
    bool wrap = false;
    float fitted = 0.0f;
  };
  std::map<const void*, Fit> fits;
  float FittedSize(UiPainter& painter, const void* label, const std::string& text, float size, float width,
                   float height, bool wrap);
};

}  // namespace rb
