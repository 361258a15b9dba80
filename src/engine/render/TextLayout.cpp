/*
 * Turns UTF-8 into code points and places their glyphs in a box. BreakLines does the measuring: it
 * splits the text into index ranges with widths, and LayoutText turns these into aligned,
 * pixel-snapped glyph positions. WrapText and MeasureText reuse the same path, so they agree with
 * what is drawn. A glyph the atlas cannot supply only sets a flag; the caller has to reset the
 * atlas and lay out again.
 */
#include "engine/render/TextLayout.h"

#include <cmath>

namespace rb {

// A bad sequence skips one byte only, so decoding picks up again at the next valid lead byte. C3
// A9 gives 3 << 6 | 0x29 = U+00E9; a cut-off E2 82 gives two U+FFFD.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // Length from the lead byte's high bits; 0 marks a stray continuation byte or a lead byte that
    // UTF-8 does not have.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // Tested before the loop, which would otherwise read past the end of a truncated text.
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are as bad as a broken byte.
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

namespace {
struct Line {
  std::size_t begin, end;  // [begin, end) into the text, trailing spaces excluded
  float width;
};

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// A null glyph counts as zero width and raises `full`, which is never cleared here, so one flag
// can collect over many calls. A `next` of 0 means no neighbour and no kerning.
float Advance(GlyphAtlas& atlas, char32_t c, char32_t next, int px, bool& full) {
  const GlyphInfo* g = atlas.Glyph(c == U'\t' ? U' ' : c, px);
  if (!g) {
    full = true;
    return 0.0f;
  }
  return g->advance + (next ? atlas.Kerning(c, next, px) : 0.0f);
}

// With 10-pixel letters and spaces, no kerning and maxWidth 50, "aaa bbb" overflows at the second
// b (50 + 10). The line [0, 3) of width 30 is stored, and the next begins at index 4.
std::vector<Line> BreakLines(GlyphAtlas& atlas, std::u32string_view text, int px, float maxWidth, bool wrap,
                             bool& full) {
  std::vector<Line> lines;
  std::size_t start = 0;
  // `<=` lets an empty text, or one ending in '\n', still yield its empty last line.
  while (start <= text.size()) {
    std::size_t stop = text.find(U'\n', start);
    if (stop == std::u32string_view::npos) stop = text.size();
    // One paragraph: greedy filling, word by word.
    std::size_t lineBegin = start;
    float width = 0.0f;                                 // of [lineBegin, i)
    std::size_t lastBreak = std::u32string_view::npos;  // index of the space that could end the line
    float widthAtBreak = 0.0f;
    for (std::size_t i = start; i < stop; ++i) {
      char32_t c = text[i];
      if (c == U'\r') continue;
      float a = Advance(atlas, c, i + 1 < stop ? text[i + 1] : 0, px, full);
      // Spaces never force a break, and `i > lineBegin` keeps at least one character on a line, so
      // a box narrower than a letter cannot loop or store empty lines.
      if (wrap && !IsSpace(c) && width + a > maxWidth && i > lineBegin) {
        if (lastBreak != std::u32string_view::npos && lastBreak >= lineBegin) {
          lines.push_back({lineBegin, lastBreak, widthAtBreak});
          lineBegin = lastBreak + 1;
          while (lineBegin < i && IsSpace(text[lineBegin])) ++lineBegin;
        } else {
          lines.push_back({lineBegin, i, width});  // a word too long for the box breaks here
          lineBegin = i;
        }
        // The characters carried over to the new line are measured again, as `width` still counted
        // the old line.
        width = 0.0f;
        for (std::size_t k = lineBegin; k < i; ++k) width += Advance(atlas, text[k], text[k + 1], px, full);
        lastBreak = std::u32string_view::npos;
      }
      if (IsSpace(c)) {
        lastBreak = i;
        widthAtBreak = width;
      }
      width += a;
    }
    std::size_t end = stop;
    while (end > lineBegin && (IsSpace(text[end - 1]) || text[end - 1] == U'\r')) --end;
    // Measured afresh because `width` includes the trailing spaces just cut off, which would shift
    // centred and right-aligned lines.
    float w = 0.0f;
    for (std::size_t k = lineBegin; k < end; ++k) w += Advance(atlas, text[k], k + 1 < end ? text[k + 1] : 0, px, full);
    lines.push_back({lineBegin, end, w});
    start = stop + 1;
  }
  return lines;
}
}  // namespace

TextLayout LayoutText(GlyphAtlas& atlas, std::u32string_view text, const ScreenRect& box, const TextStyle& style) {
  TextLayout out;
  int px = GlyphAtlas::ClampSize(style.size);
  FontMetrics m = atlas.Metrics(px);
  // A whole-pixel step keeps the baselines evenly spaced after rounding.
  float lineStep = std::round(m.lineHeight * std::max(style.lineSpacing, 0.1f));
  std::vector<Line> lines = BreakLines(atlas, text, px, box.width, style.wrap, out.atlasFull);
  out.lineCount = static_cast<int>(lines.size());
  float widest = 0.0f;
  for (auto& l : lines) widest = std::max(widest, l.width);
  // The step applies between lines only: three lines with step 30, ascent 22 and descent 6 take 2
  // * 30 + 28 = 88.
  float height = lines.empty() ? 0.0f : lineStep * static_cast<float>(lines.size() - 1) + m.ascent + m.descent;
  out.size = {widest, height};

  float top = box.y;
  if (style.verticalAlign == VerticalAlign::Middle) top = box.y + (box.height - height) * 0.5f;
  if (style.verticalAlign == VerticalAlign::Bottom) top = box.y + box.height - height;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    float x = box.x;
    if (style.align == HorizontalAlign::Centre) x = box.x + (box.width - l.width) * 0.5f;
    if (style.align == HorizontalAlign::Right) x = box.x + box.width - l.width;
    float baseline = std::round(top + m.ascent + lineStep * static_cast<float>(li));
    float pen = std::round(x);
    for (std::size_t i = l.begin; i < l.end; ++i) {
      char32_t c = text[i];
      if (c == U'\r') continue;
      const GlyphInfo* g = atlas.Glyph(c == U'\t' ? U' ' : c, px);
      if (!g) {
        out.atlasFull = true;
        continue;
      }
      // Glyphs without a bitmap, such as spaces, still move the pen below.
      if (g->width > 0)
        out.glyphs.push_back(
            {g, std::round(pen) + static_cast<float>(g->offsetX), baseline + static_cast<float>(g->offsetY)});
      // The pen keeps its fractions and only the placed copy is rounded, so rounding errors do not
      // add up along the line.
      pen += g->advance + (i + 1 < l.end ? atlas.Kerning(c, text[i + 1], px) : 0.0f);
    }
  }
  return out;
}

std::vector<std::u32string> WrapText(GlyphAtlas& atlas, std::u32string_view text, float size, float maxWidth) {
  bool full = false;
  std::vector<std::u32string> out;
  for (const Line& l : BreakLines(atlas, text, GlyphAtlas::ClampSize(size), maxWidth, true, full))
    out.emplace_back(text.substr(l.begin, l.end - l.begin));
  return out;
}

glm::vec2 MeasureText(GlyphAtlas& atlas, std::string_view utf8, float size, float maxWidth) {
  std::u32string text = DecodeUtf8(utf8);
  TextStyle style;
  style.size = size;
  style.wrap = std::isfinite(maxWidth);
  return LayoutText(atlas, text, {0, 0, style.wrap ? maxWidth : 1e9f, 0}, style).size;
}

}  // namespace rb
