/*
 * Turns characters into bitmaps in one square texture image and remembers where each one went.
 * LoadFile hands its bytes to LoadMemory, which swaps the font in and calls Reset; after that
 * Glyph looks a character up, or measures, packs and rasterises it. New pixels widen the dirty row
 * range, which stays until MarkClean. Glyph returns null when there is no room, and Reset then
 * clears the image and the lookup together.
 */
#include "engine/render/GlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "engine/render/FontLookup.h"

namespace rb {

std::string GlyphAtlas::DefaultFont() {
  std::string error;
  auto found = FindInterfaceFont(DefaultFontSearch({}), error);
  return found ? found->path.string() : std::string();
}

// Bytes and parsed info live together because stbtt_fontinfo keeps a pointer into the bytes, so
// they must last as long as it does.
struct GlyphAtlas::FontData {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
};

// The header declares `size` before `pixels`, so the raised value (64 at least) is what sizes the
// buffer.
GlyphAtlas::GlyphAtlas(int s)
    : size(std::max(s, 64)), pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0) {
  Reset();
}

// Defined here because unique_ptr needs the complete FontData to delete it.
GlyphAtlas::~GlyphAtlas() = default;

bool GlyphAtlas::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the font " + path;
    return false;
  }
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!LoadMemory(std::move(data), error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool GlyphAtlas::LoadMemory(std::vector<unsigned char> data, std::string& error) {
  auto f = std::make_unique<FontData>();
  f->bytes = std::move(data);
  int offset = f->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(f->bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f->info, f->bytes.data(), offset)) {
    error = "not a TrueType font";
    return false;
  }
  // Replaced only after parsing succeeds, so a failed load leaves the earlier font and its glyphs
  // in use.
  font = std::move(f);
  Reset();
  return true;
}

int GlyphAtlas::ClampSize(float pixelSize) {
  return std::clamp(static_cast<int>(std::lround(pixelSize)), kMinPixelSize, kMaxPixelSize);
}

// Reads `font` without a check, so callers return early when none is loaded.
float GlyphAtlas::ScaleFor(int pixelSize) const {
  // A size is the em square, as type sizes are everywhere else.
  return stbtt_ScaleForMappingEmToPixels(&font->info, static_cast<float>(pixelSize));
}

void GlyphAtlas::Reset() {
  std::fill(pixels.begin(), pixels.end(), 0);
  glyphs.clear();
  // A 2x2 white block at the corner, so flat shapes and text share one texture and one draw.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) pixels[static_cast<std::size_t>(y * size + x)] = 255;
  // Packing starts one texel past the white block, and the first shelf is at least 3 rows high,
  // which keeps the block clear of glyphs.
  shelfX = 3;
  shelfY = 0;
  shelfHeight = 3;
  dirtyTop = 0;
  dirtyBottom = size;
  ++generation;
}

void GlyphAtlas::MarkClean() {
  // An inverted range means nothing is dirty, and the min and max in Glyph then shrink or grow it
  // correctly from the first new glyph.
  dirtyTop = size;
  dirtyBottom = 0;
}

bool GlyphAtlas::HasGlyph(char32_t cp) const {
  return font && stbtt_FindGlyphIndex(&font->info, static_cast<int>(cp)) != 0;
}

float GlyphAtlas::Kerning(char32_t a, char32_t b, int pixelSize) const {
  if (!font) return 0.0f;
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&font->info, static_cast<int>(a), static_cast<int>(b))) *
         ScaleFor(pixelSize);
}

FontMetrics GlyphAtlas::Metrics(int pixelSize) const {
  FontMetrics m;
  if (!font) return m;
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font->info, &ascent, &descent, &gap);
  float s = ScaleFor(pixelSize);
  m.ascent = static_cast<float>(ascent) * s;
  // The font's descent is negative below the baseline. With ascent 800, descent -200, gap 90 and
  // scale 0.02 the results are 16, 4 and 21.8 pixels.
  m.descent = static_cast<float>(-descent) * s;
  m.lineHeight = static_cast<float>(ascent - descent + gap) * s;
  return m;
}

// The pointer leads into the map, where it survives later insertions but not Reset.
const GlyphInfo* GlyphAtlas::Glyph(char32_t cp, int pixelSize) {
  static const GlyphInfo kNone{};
  if (!font) return &kNone;
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 32) | static_cast<std::uint64_t>(cp);
  auto it = glyphs.find(key);
  if (it != glyphs.end()) return &it->second;

  int index = stbtt_FindGlyphIndex(&font->info, static_cast<int>(cp));
  float scale = ScaleFor(pixelSize);
  GlyphInfo g;
  g.found = index != 0;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&font->info, index, &advance, &bearing);
  g.advance = static_cast<float>(advance) * scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&font->info, index, scale, scale, &x0, &y0, &x1, &y1);
  g.width = std::max(0, x1 - x0);
  g.height = std::max(0, y1 - y0);
  g.offsetX = x0;
  g.offsetY = y0;
  if (g.width > 0 && g.height > 0) {
    constexpr int kPad = 1;  // keeps linear filtering from bleeding a neighbour in
    if (g.width + kPad > size || g.height + kPad > size) {
      // Too big for even an empty atlas: it is cached without a bitmap but keeps its advance, so
      // callers are not told to Reset in vain.
      g.width = g.height = 0;
    } else {
      // In a 64-texel atlas, a 10-wide glyph at shelfX 60 would need 71, so it opens a new shelf
      // below the tallest glyph of this one.
      if (shelfX + g.width + kPad > size) {
        shelfY += shelfHeight;
        shelfX = 0;
        shelfHeight = 0;
      }
      // Nothing is cached on this path, so the same request is tried afresh after a Reset.
      if (shelfY + g.height + kPad > size) return nullptr;  // full
      g.x = shelfX;
      g.y = shelfY;
      shelfX += g.width + kPad;
      shelfHeight = std::max(shelfHeight, g.height + kPad);
      stbtt_MakeGlyphBitmap(&font->info, &pixels[static_cast<std::size_t>(g.y * size + g.x)], g.width, g.height, size,
                            scale, scale, index);
      dirtyTop = std::min(dirtyTop, g.y);
      dirtyBottom = std::max(dirtyBottom, g.y + g.height);
    }
  }
  return &glyphs.emplace(key, g).first->second;
}

}  // namespace rb
