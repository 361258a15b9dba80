/*
 * Checks the way text goes from raw bytes to placed glyphs: UTF-8 is decoded to code points, the
 * atlas rasterises a glyph for a character and pixel size, and the layout puts glyphs on lines
 * inside a box. The fixture loads the default font before each test, because the layout draws on
 * the atlas it is given. The last test checks how the UI renderer reads shape names, and needs no
 * font.
 */
#include <gtest/gtest.h>

#include "engine/render/GlyphAtlas.h"
#include "engine/render/TextLayout.h"

namespace rb::test {
namespace {

// gtest builds a new fixture for each test, so glyphs rasterised by one test take no room in the
// atlas of the next.
struct Text : ::testing::Test {
  GlyphAtlas atlas;
  void SetUp() override {
    std::string error;
    // A fatal failure here makes gtest skip the test body, so no test goes on to lay out text
    // without a font.
    ASSERT_TRUE(atlas.LoadFile(GlyphAtlas::DefaultFont(), error)) << error;
  }
  TextLayout Lay(std::string_view s, ScreenRect box, TextStyle style = {}) {
    return LayoutText(atlas, DecodeUtf8(s), box, style);
  }
};

TEST(Utf8, DecodesEveryScriptTheGameShowsAndReplacesBrokenBytes) {
  struct Case {
    const char* text;
    std::u32string expected;
  };
  // Each broken byte gives its own U+FFFD: C0 AF, an overlong form, gives two and ED A0 80, an
  // encoded surrogate, gives three. Decoding picks up at the next good byte, so the z after FF
  // survives.
  for (const Case& c :
       {Case{"Ragbrawl", U"Ragbrawl"}, Case{"Ğğİış Şş", U"Ğğİış Şş"}, Case{"Жизнь", U"Жизнь"},
        Case{"\xE2\x82\xAC", U"€"}, Case{"\xF0\x9F\x98\x80", U"\U0001F600"}, Case{"a\xFFz", U"a\uFFFDz"},
        Case{"\xC3", U"\uFFFD"}, Case{"\xC0\xAF", U"\uFFFD\uFFFD"}, Case{"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecodeUtf8(c.text), c.expected);
  }
}

TEST_F(Text, TheFontHasLatinCyrillicAndTurkishLetters) {
  for (char32_t c : std::u32string(U"AZaz09ĞğİıŞşÇçÖöÜüАЯаяЁёЖжЩщЪъЇїЄє!?.,:%+-"))
    EXPECT_TRUE(atlas.HasGlyph(c)) << static_cast<int>(c);
  EXPECT_FALSE(atlas.HasGlyph(U'中'));
  const GlyphInfo* missing = atlas.Glyph(U'中', 20);
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->found);
  EXPECT_GT(missing->advance, 0.0f);  // drawn as the font's box, not skipped
}

TEST_F(Text, GlyphsAreRasterisedAtTheSizeAskedForSoEveryScaleIsCrisp) {
  // A capital's height follows the pixel size exactly (no bitmap stretched from another size).
  for (int px : {12, 24, 37, 96}) {
    const GlyphInfo* h = atlas.Glyph(U'H', px);
    ASSERT_NE(h, nullptr);
    // At 96 px the expected height is about 70 px and at 12 px about 8.7; the margin of 1.5 px
    // leaves room for rounding to whole pixel rows.
    EXPECT_NEAR(h->height, px * 0.729f, 1.5f) << px;  // DejaVu's cap height is 0.729 em
  }
  // The dotted capital I stands taller than a plain one.
  EXPECT_GT(atlas.Glyph(U'İ', 40)->height, atlas.Glyph(U'I', 40)->height);
}

TEST_F(Text, LinesBreakBetweenWordsAndAtNewLinesAndAlignInTheirBox) {
  TextStyle style;
  style.size = 20;
  TextLayout one = Lay("Yeni oyun başlat", {0, 0, 1000, 100}, style);
  EXPECT_EQ(one.lineCount, 1);
  // The box is 60% of the measured single line, so the words cannot fit on one line and no glyph
  // width has to be written into the test.
  TextLayout wrapped = Lay("Yeni oyun başlat", {0, 0, one.size.x * 0.6f, 100}, style);
  EXPECT_EQ(wrapped.lineCount, 2);
  EXPECT_LE(wrapped.size.x, one.size.x * 0.6f);
  // The empty line between two newlines counts: a, b, nothing, c.
  EXPECT_EQ(Lay("a\nb\n\nc", {0, 0, 1000, 100}, style).lineCount, 4);
  style.wrap = false;
  EXPECT_EQ(Lay("Yeni oyun başlat", {0, 0, 10, 100}, style).lineCount, 1);
  style.wrap = true;
  // A word longer than the box breaks between letters instead of spilling.
  TextLayout word = Lay("Неудовлетворительно", {0, 0, 60, 200}, style);
  EXPECT_GT(word.lineCount, 2);
  EXPECT_LE(word.size.x, 60.0f);

  // Returns the bounds of the drawn glyphs as (min x, min y, max x, max y) for a box spanning 100
  // to 300 across and 50 to 150 down. With no glyphs the huge starting values would remain and
  // fail the checks below.
  auto left = [&](HorizontalAlign a, VerticalAlign v) {
    TextStyle s = style;
    s.align = a;
    s.verticalAlign = v;
    TextLayout l = Lay("OK", {100, 50, 200, 100}, s);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (auto& g : l.glyphs) {
      minX = std::min(minX, g.x);
      minY = std::min(minY, g.y);
      maxX = std::max(maxX, g.x + static_cast<float>(g.glyph->width));
      maxY = std::max(maxY, g.y + static_cast<float>(g.glyph->height));
      EXPECT_EQ(g.x, std::round(g.x));  // whole pixels
      EXPECT_EQ(g.y, std::round(g.y));
    }
    return glm::vec4(minX, minY, maxX, maxY);
  };
  glm::vec4 tl = left(HorizontalAlign::Left, VerticalAlign::Top);
  glm::vec4 mid = left(HorizontalAlign::Centre, VerticalAlign::Middle);
  glm::vec4 br = left(HorizontalAlign::Right, VerticalAlign::Bottom);
  EXPECT_NEAR(tl.x, 100.0f, 3.0f);
  EXPECT_GE(tl.y, 50.0f);
  EXPECT_NEAR((mid.x + mid.z) * 0.5f, 200.0f, 2.0f);
  EXPECT_NEAR((mid.y + mid.w) * 0.5f, 100.0f, 4.0f);
  EXPECT_NEAR(br.z, 300.0f, 3.0f);
  EXPECT_LE(br.w, 150.0f);
  // Y grows downwards here, so the lowest glyph edge must end within the last 10 px above the
  // box's bottom at 150.
  EXPECT_GT(br.w, 140.0f);
}

TEST_F(Text, AFullAtlasSaysSoAndWorksAgainAfterAReset) {
  GlyphAtlas small(128);
  std::string error;
  ASSERT_TRUE(small.LoadFile(GlyphAtlas::DefaultFont(), error));
  TextStyle style;
  style.size = 60;
  TextLayout l = LayoutText(small, U"ABCDEFGHIJKLMNOPQRSTUVWXYZ", {0, 0, 5000, 100}, style);
  EXPECT_TRUE(l.atlasFull);
  // Read before the reset, since the check is that the reset raises it.
  int generation = small.Generation();
  small.Reset();
  EXPECT_GT(small.Generation(), generation);
  EXPECT_FALSE(LayoutText(small, U"AB", {0, 0, 5000, 100}, style).atlasFull);
  EXPECT_EQ(small.Pixels()[0], 255);  // the white texel flat shapes use survives a reset
}

}  // namespace
}  // namespace rb::test

#include "engine/render/UiRenderer.h"

namespace rb::test {
namespace {

TEST(UiSprites, BuiltInShapeNamesAndTheirParameters) {
  UiRenderer ui;  // shapes need no GL; pictures would
  struct Case {
    const char* name;
    float radius;
    float ring;
    bool known;
  };
  for (const Case& c : {Case{"", 0, 0, true}, Case{"rounded", 16, 0, true}, Case{"rounded:24", 24, 0, true},
                        Case{"rounded:0", 0, 0, true}, Case{"pill", -1, 0, true}, Case{"circle", -1, 0, true},
                        Case{"ring", -1, 6, true}, Case{"ring:2.5", -1, 2.5f, true}, Case{"rounded:big", 0, 0, false},
                        Case{"rounded:-3", 0, 0, false}, Case{"ring:", 0, 0, false}, Case{"Sword icon", 0, 0, false}}) {
    SCOPED_TRACE(c.name);
    UiRenderer::Shape s = ui.ShapeOf(c.name);
    EXPECT_EQ(s.known, c.known);
    EXPECT_FALSE(s.picture);
    // For an unknown name the radius and ring in the table are only placeholders and are not
    // compared.
    if (c.known) {
      EXPECT_FLOAT_EQ(s.radius, c.radius);
      EXPECT_FLOAT_EQ(s.ring, c.ring);
    }
  }
}

}  // namespace
}  // namespace rb::test
