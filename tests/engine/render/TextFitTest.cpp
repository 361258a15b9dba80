// The size a label's text is drawn at so that it fits its box.
#include <gtest/gtest.h>

#include "engine/render/GlyphAtlas.h"
#include "engine/render/TextLayout.h"
#include "engine/render/UiRenderer.h"

namespace rb::test {
namespace {

// Measures with the real default font, hands FitFontSize that same measurement, then measures
// again at the size it returns to confirm the fit.
TEST(TextFit, TextShrinksUntilItFitsAndAWrappedWordIsNeverCutInTwo) {
  GlyphAtlas atlas;
  std::string error;
  ASSERT_TRUE(atlas.LoadFile(GlyphAtlas::DefaultFont(), error)) << error;
  auto measure = [&](std::string_view t, float px, float maxWidth) { return MeasureText(atlas, t, px, maxWidth); };
  constexpr float kSize = 24.0f;
  // Negative, so it can't be mistaken for a real expected size; it selects the range checks
  // instead of exact equality.
  constexpr float kShrunk = -1.0f;  // somewhere between half the size and the size
  struct Case {
    const char* what;
    const char* text;
    float width, height;
    bool wrap;
    float expected;
  };
  for (const Case& c :
       {Case{"fits as it is", "Replays", 200, 40, false, kSize},
        Case{"one line, too long", "Fortschritt löschen", 150, 40, false, kShrunk},
        Case{"one long word in a wrapping box", "Wiederholungen", 120, 60, true, kShrunk},
        Case{"words that wrap onto too many lines", "Doubler la récompense (pub)", 150, 40, true, kShrunk},
        Case{"far too long: half the size", "Verschwindend kleiner Knopf", 40, 20, false, kSize / 2}}) {
    SCOPED_TRACE(c.what);
    float size = UiRenderer::FitFontSize(measure, c.text, kSize, c.width, c.height, c.wrap);
    // Exact cases expect 24 or 12 and stop here, as text held at half size may still overflow its
    // box.
    if (c.expected != kShrunk) {
      EXPECT_EQ(size, c.expected);
      continue;
    }
    EXPECT_LT(size, kSize);
    EXPECT_GT(size, kSize / 2);
    // The huge width keeps a label that doesn't wrap from being broken into lines by the
    // measurement.
    glm::vec2 need = MeasureText(atlas, c.text, size, c.wrap ? c.width : 1e9f);
    EXPECT_LE(need.x, c.width + 0.5f);
    EXPECT_LE(need.y, c.height + 0.5f);
    // Every word stands whole on its line.
    std::string_view text(c.text);
    // In "Fortschritt löschen" the first word ends at 11 and the next starts at 12; there find
    // gives npos, which min turns into the text's end.
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = std::min(text.find(' ', at), text.size());
      EXPECT_LE(MeasureText(atlas, text.substr(at, end - at), size).x, c.width + 0.5f) << text.substr(at, end - at);
      at = end + 1;
    }
  }
}

}  // namespace
}  // namespace rb::test
