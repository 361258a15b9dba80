// GlyphAtlas: one TrueType font rasterised on demand at the exact pixel sizes asked for, packed into a
// single-channel atlas. Exact sizes keep text crisp at every canvas scale; the renderer uploads the
// changed rows each frame. When the atlas fills up it is emptied and refilled from what is drawn next.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace rb {

struct GlyphInfo {
  int x = 0, y = 0;           // top-left in the atlas
  int width = 0, height = 0;  // 0 for blanks such as the space
  int offsetX = 0;            // from the pen position to the bitmap's left edge
  int offsetY = 0;            // from the baseline to the bitmap's top edge (negative: above)
  float advance = 0.0f;       // pen movement, pixels
  bool found = false;         // the font has this character (else the font's missing-glyph box)
};

struct FontMetrics {
  float ascent = 0.0f;   // above the baseline, pixels
  float descent = 0.0f;  // below the baseline, pixels (positive)
  float lineHeight = 0.0f;
};

class GlyphAtlas {
 public:
  static constexpr int kDefaultSize = 1024;
  static constexpr int kMinPixelSize = 4;
  static constexpr int kMaxPixelSize = 200;
  // The interface font as FontLookup finds it without a data folder ($RAGBRAWL_FONT, then fontconfig);
  // empty when none is found.
  static std::string DefaultFont();

  explicit GlyphAtlas(int size = kDefaultSize);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  bool LoadFile(const std::string& path, std::string& error);
  bool LoadMemory(std::vector<unsigned char> data, std::string& error);
  bool Loaded() const { return font != nullptr; }

  // The glyph at `pixelSize` (clamped to the limits), rasterised the first time. Null when the atlas
  // is full: Reset it (after drawing what uses it) and ask again.
  const GlyphInfo* Glyph(char32_t codepoint, int pixelSize);
  bool HasGlyph(char32_t codepoint) const;
  float Kerning(char32_t left, char32_t right, int pixelSize) const;
  FontMetrics Metrics(int pixelSize) const;
  static int ClampSize(float pixelSize);

  int Size() const { return size; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels; }
  // Rows changed since the last MarkClean: [dirtyTop, dirtyBottom); empty when top >= bottom.
  int DirtyTop() const { return dirtyTop; }
  int DirtyBottom() const { return dirtyBottom; }
  void MarkClean();
  void Reset();
  int Generation() const { return generation; }  // counts resets

  // The white texel flat shapes sample, at the atlas's top-left.
  static constexpr int kWhiteTexel = 0;

 private:
  struct FontData;
  float ScaleFor(int pixelSize) const;

  int size;
  std::vector<std::uint8_t> pixels;
  std::unique_ptr<FontData> font;
  std::unordered_map<std::uint64_t, GlyphInfo> glyphs;  // key: pixel size << 32 | codepoint
  // Shelf packing: rows of glyphs of similar height.
  int shelfX = 0, shelfY = 0, shelfHeight = 0;
  int dirtyTop = 0, dirtyBottom = 0;
  int generation = 0;
};

}  // namespace rb
