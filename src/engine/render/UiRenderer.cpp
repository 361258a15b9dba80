#include "engine/render/UiRenderer.h"

#include <limits>
#include <utility>

#include "engine/render/Gl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/VideoPlayer.h"

namespace rb {

namespace {
constexpr float kDefaultRounding = 16.0f;
constexpr float kDefaultRing = 6.0f;

// "name:number" splits into the name and the number (or `fallback` when absent or malformed).
std::pair<std::string, float> SplitParam(const std::string& s, float fallback) {
  auto colon = s.find(':');
  if (colon == std::string::npos) return {s, fallback};
  std::string name = s.substr(0, colon), arg = s.substr(colon + 1);
  char* end = nullptr;
  float v = std::strtof(arg.c_str(), &end);
  if (arg.empty() || end != arg.c_str() + arg.size() || !std::isfinite(v) || v < 0.0f) return {name + ":?", fallback};
  return {name, v};
}

// A dropdown's caret at the right end of its box: a small triangle pointing down while the list is
// closed and up while it is open, drawn as one-pixel rows (the painter has rectangles, not triangles).
void DrawCaret(UiPainter& painter, const ScreenRect& box, const glm::vec4& ink, bool open) {
  float h = std::round(std::clamp(box.height * 0.18f, 4.0f, 48.0f));
  float w = h * 1.8f;
  float cx = box.x + box.width - std::max(box.height * 0.5f, w);
  float top = std::round(box.Centre().y - h * 0.5f);
  int rows = static_cast<int>(h);
  for (int i = 0; i < rows; ++i) {
    float t = (static_cast<float>(i) + 0.5f) / h;  // 0 at the wide end
    float width = std::max(1.0f, w * (1.0f - t));
    float y = open ? top + h - 1.0f - static_cast<float>(i) : top + static_cast<float>(i);
    painter.DrawRect({cx - width * 0.5f, y, width, 1.0f}, ink);
  }
}

void Align(TextAlign a, TextStyle& s) {
  int column = static_cast<int>(a) % 3, row = static_cast<int>(a) / 3;
  s.align = column == 0 ? HorizontalAlign::Left : column == 1 ? HorizontalAlign::Centre : HorizontalAlign::Right;
  s.verticalAlign = row == 0 ? VerticalAlign::Top : row == 1 ? VerticalAlign::Middle : VerticalAlign::Bottom;
}
}  // namespace

UiRenderer::~UiRenderer() {
  for (auto& [name, t] : sprites)
    if (t.id) glDeleteTextures(1, &t.id);
}

void UiRenderer::RegisterSprite(const std::string& name, const PixelImage& image) {
  if (image.Empty()) return;
  Texture& t = sprites[name];
  if (!t.id) glGenTextures(1, &t.id);
  t.size = {image.Width(), image.Height()};
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.Width(), image.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.Bytes().data());
  // The smaller levels are made here rather than by glGenerateMipmap: on a CPU rasteriser that is a
  // draw whose shader is compiled at the first sprite, a large share of the start-up.
  PixelImage level;
  const PixelImage* from = &image;
  for (int n = 1; from->Width() > 1 || from->Height() > 1; ++n) {
    level = from->HalfSize();
    glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, level.Width(), level.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 level.Bytes().data());
    from = &level;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

UiRenderer::Shape UiRenderer::ShapeOf(const std::string& sprite) const {
  Shape s;
  if (sprite.empty()) return s;
  if (sprites.count(sprite)) {
    s.picture = true;
    return s;
  }
  if (sprite == "pill" || sprite == "circle") {
    s.radius = -1.0f;
    return s;
  }
  auto [name, value] = SplitParam(sprite, -1.0f);
  if (name == "rounded") {
    s.radius = value < 0.0f ? kDefaultRounding : value;
    return s;
  }
  if (name == "ring") {
    s.radius = -1.0f;
    s.ring = value < 0.0f ? kDefaultRing : std::max(value, 0.5f);
    return s;
  }
  s.known = false;
  return s;
}

float UiRenderer::FittedSize(UiPainter& painter, const void* label, const std::string& text, float size, float width,
                             float height, bool wrap) {
  Fit& fit = fits[label];
  if (fit.text == text && fit.size == size && fit.width == width && fit.height == height && fit.wrap == wrap)
    return fit.fitted;
  if (fits.size() > 4096) {  // labels of scenes long gone
    fits.clear();
    return FittedSize(painter, label, text, size, width, height, wrap);
  }
  float fitted = FitFontSize(
      [&painter](std::string_view t, float px, float maxWidth) { return painter.MeasureText(t, px, maxWidth); }, text,
      size, width, height, wrap);
  fit = {text, size, width, height, wrap, fitted};
  return fitted;
}

float UiRenderer::FitFontSize(const MeasureFn& measure, std::string_view text, float size, float width, float height,
                              bool wrap) {
  constexpr float kSmallest = 0.5f;  // never below half the size the builder chose
  if (width <= 0.0f || height <= 0.0f) return size;
  // Wrapped text breaks only between words: the widest word must fit a line by itself, or the layout
  // would cut it between two letters ("Wiederholung-en").
  std::vector<std::string_view> words;
  if (wrap) {
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find_first_of(" \t\n", at);
      if (end == std::string_view::npos) end = text.size();
      if (end > at) words.push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }
  const float unbounded = std::numeric_limits<float>::infinity();
  float fitted = size;
  for (int i = 0; i < 16; ++i) {
    glm::vec2 need = measure(text, fitted, wrap ? width : unbounded);
    float widest = need.x;
    for (std::string_view w : words) widest = std::max(widest, measure(w, fitted, unbounded).x);
    bool fits = widest <= width + 0.5f && (!wrap || need.y <= height + 0.5f);
    if (fits || fitted <= size * kSmallest) break;
    fitted = std::max(size * kSmallest, std::min(fitted * 0.92f, fitted * width / widest));
  }
  return fitted;
}

void UiRenderer::Draw(const Scene& scene, UiPainter& painter, glm::ivec2 screen, Log& log) {
  drawn.clear();
  const EventSystem* events = scene.FindSystem<EventSystem>();
  if (!events) return;
  const Selectable* focus = events->Selected();
  const Graphic* focusGraphic = focus && focus->FocusShown() ? focus->TargetGraphic() : nullptr;
  for (Graphic* g : events->GraphicsInDrawOrder()) {
    LayoutRect* rect = g->Rect();
    if (rect && rect->RootCanvas()) DrawGraphic(*g, painter, screen, log, g == focusGraphic);
  }
}

ScreenRect UiRenderer::PlaceClear(glm::ivec2 screen, glm::vec2 size, float margin, const std::vector<ScreenRect>& taken,
                                  const std::vector<ScreenRect>& keepOff) {
  const float w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
  const float left = margin, centre = (w - size.x) * 0.5f, right = w - size.x - margin;
  const float top = margin, middle = (h - size.y) * 0.5f, bottom = h - size.y - margin;
  const glm::vec2 spots[] = {{centre, bottom}, {left, bottom}, {right, bottom}, {left, middle},
                             {right, middle},  {left, top},    {right, top},    {centre, top}};
  auto overlap = [](const ScreenRect& a, const ScreenRect& b) {
    glm::vec2 lo = glm::max(a.Min(), b.Min()), hi = glm::min(a.Max(), b.Max());
    return hi.x > lo.x && hi.y > lo.y ? (hi.x - lo.x) * (hi.y - lo.y) : 0.0f;
  };
  ScreenRect best{spots[0].x, spots[0].y, size.x, size.y};
  bool bestMeetsOverlay = true;
  float bestCover = std::numeric_limits<float>::infinity();
  for (glm::vec2 at : spots) {
    ScreenRect box{at.x, at.y, size.x, size.y};
    bool meetsOverlay = false;
    float cover = 0.0f;
    for (const ScreenRect& k : keepOff) {
      const float o = overlap(box, k);
      meetsOverlay = meetsOverlay || o > 0.0f;
      cover += o;  // counted too, for when every spot meets one
    }
    for (const ScreenRect& t : taken) cover += overlap(box, t);
    // A spot clear of the other overlays beats any that meets one, however little UI either covers.
    if (std::pair(meetsOverlay, cover) < std::pair(bestMeetsOverlay, bestCover))
      best = box, bestMeetsOverlay = meetsOverlay, bestCover = cover;
  }
  return best;
}

ScreenRect UiRenderer::PixelRect(const LayoutRect& layout, glm::ivec2 screen) {
  const Canvas* canvas = layout.RootCanvas();
  glm::vec2 laidOut = canvas ? glm::max(canvas->ScreenSize(), glm::vec2(1.0f)) : glm::vec2(screen);
  glm::vec2 k = glm::vec2(screen) / laidOut;  // a canvas laid out for another screen is stretched to this one
  UiRect sr = layout.ScreenRect();
  // The UI counts y up from the bottom; pictures count down from the top.
  return {sr.min.x * k.x, static_cast<float>(screen.y) - sr.max.y * k.y, sr.Width() * k.x, sr.Height() * k.y};
}

void UiRenderer::DrawGraphic(const Graphic& g, UiPainter& painter, glm::ivec2 screen, Log& log, bool focused) {
  LayoutRect* layout = g.Rect();
  Canvas* canvas = layout->RootCanvas();
  glm::vec2 toScreen = glm::vec2(screen) / glm::max(canvas->ScreenSize(), glm::vec2(1.0f));
  // Canvas units to pixels: the canvas's own scale, then any stretch to the real screen.
  float unit = canvas->ScaleFactor() * std::min(toScreen.x, toScreen.y);
  ScreenRect box = PixelRect(*layout, screen);
  if (focused) {
    // The focused control grows a little about its centre and carries a bright ring with a dark rim,
    // which reads on light and dark buttons alike.
    constexpr float kGrow = 0.05f;
    float gx = box.width * kGrow * 0.5f, gy = box.height * kGrow * 0.5f;
    box = {box.x - gx, box.y - gy, box.width + 2 * gx, box.height + 2 * gy};
  }
  glm::vec4 colour = g.DisplayedColor();
  const Outline* outline = g.Object().GetComponent<Outline>();
  if (outline && !outline->Enabled()) outline = nullptr;
  glm::vec4 edgeColour = outline ? outline->EffectColor() : glm::vec4(0.0f);
  if (outline && outline->UseGraphicAlpha()) edgeColour.a *= colour.a;
  glm::vec2 edge = outline ? glm::abs(outline->EffectDistance()) * unit : glm::vec2(0.0f);
  // What the player reads or presses, for the overlays to keep clear of: faint washes (a glow over the
  // whole screen) hide nothing, but an unseen touch area smaller than a quarter of the screen is a
  // control whose stick shows up under the finger; a bigger one is a look area.
  bool seen = colour.a >= 0.3f;
  bool reach = !seen && g.RaycastTarget() && box.width * box.height < 0.25f * static_cast<float>(screen.x * screen.y);
  if (seen || reach) drawn.push_back(box);
  // An invisible element shows nothing, unless it carries an outline of its own (a touch area that
  // shows its edge while a finger is on it).
  if (colour.a <= 0.0f && !(outline && edgeColour.a > 0.0f && dynamic_cast<const Image*>(&g))) return;

  if (const auto* image = dynamic_cast<const Image*>(&g)) {
    Shape shape = ShapeOf(image->Sprite());
    if (!shape.known && reported.insert(image->Sprite()).second)
      log.Warningf("UI image \"{}\" asks for the sprite \"{}\", which does not exist; drawn as a rectangle",
                   image->Object().Path(), image->Sprite());
    float radius = shape.radius < 0.0f ? std::min(box.width, box.height) * 0.5f : shape.radius * unit;
    if (outline && edgeColour.a > 0.0f) {
      ScreenRect around{box.x - edge.x, box.y - edge.y, box.width + 2 * edge.x, box.height + 2 * edge.y};
      float r = radius + std::max(edge.x, edge.y);
      if (shape.ring > 0.0f)
        painter.DrawOutline(around, edgeColour, shape.ring * unit + 2 * std::max(edge.x, edge.y), r);
      else if (colour.a < 0.99f)  // a see-through image would show a filled edge through itself
        painter.DrawOutline(around, edgeColour, std::max(edge.x, edge.y), r);
      else
        painter.DrawRect(around, edgeColour, r);
    }
    if (colour.a <= 0.0f) return;
    if (focused) {
      float rim = std::max(2.0f, 3.0f * unit), ring = std::max(3.0f, 6.0f * unit);
      float out = rim + ring;
      ScreenRect around{box.x - out, box.y - out, box.width + 2 * out, box.height + 2 * out};
      painter.DrawOutline(around, glm::vec4(0.05f, 0.05f, 0.08f, 0.85f), rim, radius + out);
      ScreenRect inner{box.x - ring, box.y - ring, box.width + 2 * ring, box.height + 2 * ring};
      painter.DrawOutline(inner, glm::vec4(1.0f, 0.86f, 0.3f, 1.0f), ring, radius + ring);
    }
    if (shape.picture) {
      const Texture& t = sprites.at(image->Sprite());
      painter.DrawImage(box, t.id, colour, glm::vec4(0, 0, 1, 1), radius);
    } else if (image->Type() == ImageType::Filled) {
      FillStyle fill;
      fill.amount = image->FillAmount();
      fill.reverse = image->FillFromEnd();
      fill.method = image->Method() == FillMethod::Horizontal ? BarFill::Horizontal
                    : image->Method() == FillMethod::Vertical ? BarFill::Vertical
                                                              : BarFill::Radial;
      painter.DrawFilled(box, colour, fill, radius);
    } else if (shape.ring > 0.0f) {
      painter.DrawOutline(box, colour, shape.ring * unit, radius);
    } else {
      painter.DrawRect(box, colour, radius);
    }
    if (const auto* dropdown = image->Object().GetComponent<Dropdown>(); dropdown && dropdown->TargetGraphic() == &g) {
      const TextLabel* caption = dropdown->CaptionText();
      float luma = 0.2126f * colour.r + 0.7152f * colour.g + 0.0722f * colour.b;
      glm::vec4 ink = caption       ? caption->DisplayedColor()
                      : luma > 0.5f ? glm::vec4(0.08f, 0.08f, 0.1f, 1.0f)
                                    : glm::vec4(0.95f, 0.95f, 0.92f, 1.0f);
      DrawCaret(painter, box, ink, dropdown->IsExpanded());
    }
    if (const auto* video = image->Object().GetComponent<VideoPlayer>(); video && video->Enabled()) {
      auto it = sprites.find(video->Clip());
      if (it != sprites.end()) {
        float n = static_cast<float>(video->FrameCount());
        float f = static_cast<float>(video->Frame());
        painter.DrawImage(box, it->second.id, glm::vec4(1.0f), glm::vec4(f / n, 0.0f, (f + 1.0f) / n, 1.0f), radius);
      } else {
        // A loading spinner: eight dots, the current one brightest, the trail fading behind it.
        constexpr int kDots = 8;
        glm::vec2 c = box.Centre();
        float ring = std::min(box.width, box.height) * 0.3f;
        float dot = std::max(2.0f, ring * 0.22f);
        int head = video->Frame() % kDots;
        float luma = 0.2126f * colour.r + 0.7152f * colour.g + 0.0722f * colour.b;
        glm::vec4 ink = luma > 0.5f ? glm::vec4(0.08f, 0.08f, 0.1f, 1.0f) : glm::vec4(0.95f, 0.95f, 0.92f, 1.0f);
        for (int i = 0; i < kDots; ++i) {
          float a = static_cast<float>(i) / kDots * 6.2831853f;
          int behind = (head - i + kDots) % kDots;
          glm::vec4 dc = ink;
          dc.a = 1.0f - static_cast<float>(behind) / kDots * 0.85f;
          glm::vec2 p = c + glm::vec2(std::sin(a), -std::cos(a)) * ring;
          painter.DrawRect({p.x - dot, p.y - dot, dot * 2, dot * 2}, dc, dot);
        }
      }
    }
    return;
  }

  if (const auto* label = dynamic_cast<const TextLabel*>(&g)) {
    if (label->Text().empty()) return;
    TextStyle style;
    // Text too long for its box (a long word in a narrow button) shrinks until it fits.
    style.size =
        FittedSize(painter, label, label->Text(), label->FontSize() * unit, box.width, box.height, label->Wrap());
    style.colour = colour;
    style.wrap = label->Wrap();
    Align(label->Alignment(), style);
    std::u32string text = DecodeUtf8(label->Text());
    if (outline && edgeColour.a > 0.0f) {
      TextStyle shadow = style;
      shadow.colour = edgeColour;
      float dx = std::max(1.0f, std::round(edge.x)), dy = std::max(1.0f, std::round(edge.y));
      for (glm::vec2 d : {glm::vec2(dx, dy), glm::vec2(-dx, dy), glm::vec2(dx, -dy), glm::vec2(-dx, -dy)})
        painter.DrawText(text, {box.x + d.x, box.y + d.y, box.width, box.height}, shadow);
    }
    painter.DrawText(text, box, style);
  }
}

}  // namespace rb
