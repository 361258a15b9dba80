// TextLayout: places the glyphs of a UTF-8 text in a box: lines broken at '\n' and, when wrapping,
// between words (a word wider than the box breaks between letters), aligned both ways, on whole pixels.
#pragma once

#include <glm/glm.hpp>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/GlyphAtlas.h"
#include "engine/render/ScreenRect.h"

namespace rb {

enum class HorizontalAlign { Left, Centre, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct TextStyle {
  float size = 24.0f;  // pixels per em
  glm::vec4 colour{1.0f};
  HorizontalAlign align = HorizontalAlign::Left;
  VerticalAlign verticalAlign = VerticalAlign::Top;
  bool wrap = true;
  float lineSpacing = 1.0f;
};

struct PlacedGlyph {
  const GlyphInfo* glyph = nullptr;
  float x = 0.0f;  // the bitmap's top-left corner on screen
  float y = 0.0f;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  // only those with a bitmap
  glm::vec2 size{0.0f};             // of the laid-out lines
  int lineCount = 0;
  bool atlasFull = false;  // some glyph did not fit: reset the atlas and lay out again
};

// Malformed sequences become U+FFFD, one per bad byte.
std::u32string DecodeUtf8(std::string_view text);

TextLayout LayoutText(GlyphAtlas& atlas, std::u32string_view text, const ScreenRect& box, const TextStyle& style);
// The lines LayoutText draws the text in when it wraps at `maxWidth` (at '\n' too), trailing spaces off.
std::vector<std::u32string> WrapText(GlyphAtlas& atlas, std::u32string_view text, float size, float maxWidth);
// Width and height the text needs, wrapped at `maxWidth` when given.
glm::vec2 MeasureText(GlyphAtlas& atlas, std::string_view utf8, float size,
                      float maxWidth = std::numeric_limits<float>::infinity());

}  // namespace rb
