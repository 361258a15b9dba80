/*
 * Collects 2D shapes, glyphs and images as quads and draws them in the order they were queued. The
 * drawing methods append vertices and indices to shared arrays, while BatchFor opens a new batch
 * whenever program, texture or clip changes. Flush uploads the changed atlas rows and both
 * buffers, then issues one draw call per batch. Init must succeed first, or Flush discards what
 * was queued; each frame runs from Begin to End. Text that finds the atlas full flushes in
 * mid-frame.
 */
#include "engine/render/UiPainter.h"

#include "engine/render/Gl.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Colour.h"
#include "engine/render/Shaders.h"

namespace rb {

namespace {
// These values index `programs` and are passed to UiDefines, so they must stay in step with both.
constexpr int kModeShape = 0, kModeGlyph = 1, kModeImage = 2;

// Rectangles that do not meet give a size of zero, never a negative one. {0, 0, 100, 50} with {80,
// 20, 100, 100} gives {80, 20, 20, 30}.
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool SameClip(const ScreenRect& a, const ScreenRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

UiPainter::UiPainter() = default;

// Needs the GL context still current. Names that Init never reached are 0 and are skipped.
UiPainter::~UiPainter() {
  if (vao) glDeleteVertexArrays(1, &vao);
  if (vbo) glDeleteBuffers(1, &vbo);
  if (ebo) glDeleteBuffers(1, &ebo);
  if (atlasTexture) glDeleteTextures(1, &atlasTexture);
}

// `ready` is set last, so after any failure the painter still accepts draw calls but draws
// nothing.
bool UiPainter::Init(std::string& error, const std::string& fontPath, ShaderBinaryCache* cache) {
  std::string path = fontPath.empty() ? GlyphAtlas::DefaultFont() : fontPath;
  if (path.empty()) {
    error = "no interface font found; install fonts-dejavu-core or set RAGBRAWL_FONT";
    return false;
  }
  if (!atlas.LoadFile(path, error)) return false;
  for (int mode = 0; mode < 3; ++mode)
    if (!programs[mode].Build("ui", shaders::kUiVertex, shaders::kUiFragment, error, shaders::UiDefines(mode),
                              ShaderProgram::kDialect, cache))
      return false;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ebo);
  // The vertex array must be bound first: it records the index buffer binding and the attribute
  // layout that Flush relies on.
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  // Normalised, so the four colour bytes reach the shader as 0 to 1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UiVertex, colour)));
  glEnableVertexAttribArray(3);
  // Reads localX, localY, halfW and halfH as one vector, so these fields must stay adjacent and in
  // this order; the same holds for the four from `radius` on.
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, localX)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, radius)));
  glBindVertexArray(0);

  glGenTextures(1, &atlasTexture);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.Size(), atlas.Size(), 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, and without them the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  ready = true;
  return true;
}

void UiPainter::Begin(glm::ivec2 size) {
  screen = glm::max(size, glm::ivec2(1));
  vertices.clear();
  indices.clear();
  batches.clear();
  // A PushClip left without its PopClip does not carry over into the next frame.
  clips.clear();
  drawCalls = 0;
  triangles = 0;
}

// Looks at the last batch only: joining an earlier one would draw the new shape beneath what was
// queued in between. Call it before adding indices, since a new batch starts at the current end of
// the list, and raise `count` by the number added. The reference holds until the next batch is
// pushed.
UiPainter::Batch& UiPainter::BatchFor(int mode, unsigned int texture) {
  ScreenRect clip =
      clips.empty() ? ScreenRect{0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)} : clips.back();
  if (!batches.empty()) {
    Batch& last = batches.back();
    if (last.mode == mode && last.texture == texture && SameClip(last.clip, clip) && last.clipped == !clips.empty())
      return last;
  }
  batches.push_back({mode, texture, clip, !clips.empty(), indices.size(), 0});
  return batches.back();
}

// `area` is what gets covered, `shape` the whole rectangle that the corner rounding is measured
// from. For the left half of a 200-wide bar, localX runs from -100 to 0 with halfW 100, so the cut
// end is not rounded.
void UiPainter::Quad(const ScreenRect& area, const ScreenRect& shape, const glm::vec4& uv, std::uint32_t colour,
                     float radius, float border, int mode, unsigned int texture) {
  if (area.width <= 0.0f || area.height <= 0.0f) return;
  // Shapes use no texture; forcing 0 keeps a passed name from splitting their batch.
  Batch& b = BatchFor(mode, mode == kModeShape ? 0 : texture);
  auto base = static_cast<std::uint32_t>(vertices.size());
  glm::vec2 c = shape.Centre();
  float hw = shape.width * 0.5f, hh = shape.height * 0.5f;
  const float xs[4] = {area.x, area.x + area.width, area.x + area.width, area.x};
  const float ys[4] = {area.y, area.y, area.y + area.height, area.y + area.height};
  const float us[4] = {uv.x, uv.z, uv.z, uv.x};
  const float vs[4] = {uv.y, uv.y, uv.w, uv.w};
  for (int i = 0; i < 4; ++i)
    vertices.push_back({xs[i], ys[i], us[i], vs[i], colour, xs[i] - c.x, ys[i] - c.y, hw, hh, radius, border,
                        static_cast<float>(mode), 0});
  // Corners run clockwise from the top left, and both triangles share the diagonal from the first
  // to the third.
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  b.count += 6;
}

void UiPainter::DrawRect(const ScreenRect& rect, const glm::vec4& colour, float radius) {
  Quad(rect, rect, glm::vec4(0), PackColour(colour), std::max(radius, 0.0f), 0.0f, kModeShape, 0);
}

void UiPainter::DrawOutline(const ScreenRect& rect, const glm::vec4& colour, float width, float radius) {
  // A border of 0 is what DrawRect passes for a solid shape, so it must not get through here.
  if (width <= 0.0f) return;
  Quad(rect, rect, glm::vec4(0), PackColour(colour), std::max(radius, 0.0f), width, kModeShape, 0);
}

void UiPainter::DrawFilled(const ScreenRect& rect, const glm::vec4& colour, const FillStyle& fill, float radius) {
  float amount = std::clamp(fill.amount, 0.0f, 1.0f);
  if (amount <= 0.0f) return;
  std::uint32_t packed = PackColour(colour);
  radius = std::max(radius, 0.0f);
  if (fill.method == BarFill::Horizontal) {
    float w = rect.width * amount;
    // Reversed, a quarter of a 200-wide bar at x = 10 starts at 10 + 200 - 50 = 160.
    ScreenRect area{fill.reverse ? rect.x + rect.width - w : rect.x, rect.y, w, rect.height};
    Quad(area, rect, glm::vec4(0), packed, radius, 0.0f, kModeShape, 0);
    return;
  }
  if (fill.method == BarFill::Vertical) {
    float h = rect.height * amount;  // rises from the bottom, like a gauge
    ScreenRect area{rect.x, fill.reverse ? rect.y : rect.y + rect.height - h, rect.width, h};
    Quad(area, rect, glm::vec4(0), packed, radius, 0.0f, kModeShape, 0);
    return;
  }
  // Radial: a fan from 12 o'clock, clockwise on screen, reaching past the rect; the shape mask trims it.
  Batch& b = BatchFor(kModeShape, 0);
  glm::vec2 c = rect.Centre();
  float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
  // Half the diagonal reaches the corners; the 2 extra pixels allow for the fan's straight edges
  // running inside the circle. A 60 by 80 rect gives 50 + 2.
  float reach = std::sqrt(hw * hw + hh * hh) + 2.0f;
  // No step exceeds 7.5 degrees: a quarter turn takes 12.
  int steps = std::max(2, static_cast<int>(std::ceil(amount * 48.0f)));
  auto vertex = [&](glm::vec2 p) {
    vertices.push_back({p.x, p.y, 0, 0, packed, p.x - c.x, p.y - c.y, hw, hh, radius, 0.0f, 0.0f, 0});
    return static_cast<std::uint32_t>(vertices.size() - 1);
  };
  std::uint32_t centre = vertex(c);
  std::uint32_t prev = 0;
  for (int i = 0; i <= steps; ++i) {
    float a = amount * 6.2831853f * static_cast<float>(i) / static_cast<float>(steps);
    // This also flips the triangles' winding, which is harmless as Flush turns face culling off.
    if (fill.reverse) a = -a;
    std::uint32_t cur = vertex(c + glm::vec2(std::sin(a), -std::cos(a)) * reach);
    // The first pass has only one rim point, so triangles start with the second.
    if (i > 0) {
      indices.insert(indices.end(), {centre, prev, cur});
      b.count += 3;
    }
    prev = cur;
  }
}

void UiPainter::DrawImage(const ScreenRect& rect, unsigned int texture, const glm::vec4& colour, const glm::vec4& uv,
                          float radius) {
  if (texture == 0) {
    DrawRect(rect, colour, radius);
    return;
  }
  Quad(rect, rect, uv, PackColour(colour), std::max(radius, 0.0f), 0.0f, kModeImage, texture);
}

void UiPainter::DrawText(std::string_view utf8, const ScreenRect& box, const TextStyle& style) {
  DrawText(DecodeUtf8(utf8), box, style);
}

void UiPainter::DrawText(std::u32string_view text, const ScreenRect& box, const TextStyle& style) {
  if (text.empty() || style.colour.a <= 0.0f) return;
  TextLayout layout = LayoutText(atlas, text, box, style);
  if (layout.atlasFull) {
    // Draw what uses the old atlas, start it afresh, and lay this text out again.
    Flush();
    // Queued quads hold uv coordinates into the old atlas, so this must come after Flush. The text
    // is then laid out once more, and glyphs that still find no room are left out.
    atlas.Reset();
    layout = LayoutText(atlas, text, box, style);
  }
  std::uint32_t colour = PackColour(style.colour);
  float inv = 1.0f / static_cast<float>(atlas.Size());
  for (const PlacedGlyph& p : layout.glyphs) {
    const GlyphInfo& g = *p.glyph;
    ScreenRect area{p.x, p.y, static_cast<float>(g.width), static_cast<float>(g.height)};
    glm::vec4 uv(static_cast<float>(g.x) * inv, static_cast<float>(g.y) * inv, static_cast<float>(g.x + g.width) * inv,
                 static_cast<float>(g.y + g.height) * inv);
    Quad(area, area, uv, colour, 0.0f, 0.0f, kModeGlyph, atlasTexture);
  }
}

glm::vec2 UiPainter::MeasureText(std::string_view utf8, float size, float maxWidth) {
  return rb::MeasureText(atlas, utf8, size, maxWidth);
}

// Each entry is stored already cut to the one below, so the top alone is the clip in force and
// popping restores the previous one.
void UiPainter::PushClip(const ScreenRect& rect) {
  ScreenRect full{0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)};
  clips.push_back(Intersect(clips.empty() ? full : clips.back(), rect));
}

void UiPainter::PopClip() {
  if (!clips.empty()) clips.pop_back();
}

// Sends only the changed rows, at full width: rows 10 to 14 of a 512-wide atlas are 4 rows
// starting at byte 5120.
void UiPainter::UploadAtlas() {
  if (atlas.DirtyTop() >= atlas.DirtyBottom()) return;
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  // Rows are tightly packed single bytes; the default alignment of 4 would skew atlases whose
  // width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int top = atlas.DirtyTop(), rows = atlas.DirtyBottom() - atlas.DirtyTop();
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, atlas.Size(), rows, GL_RED, GL_UNSIGNED_BYTE,
                  atlas.Pixels().data() + static_cast<std::size_t>(top) * static_cast<std::size_t>(atlas.Size()));
  atlas.MarkClean();
}

// Leaves the clip stack and the counters alone, so a flush in the middle of a frame keeps the clip
// and the totals go on adding up.
void UiPainter::Flush() {
  if (!ready || indices.empty()) {
    vertices.clear();
    indices.clear();
    batches.clear();
    return;
  }
  UploadAtlas();
  // Without depth testing, queue order alone decides what lies on top.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, while the target's alpha builds up as coverage: 0.5 over 0.5
  // gives 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Uniforms belong to a program, so each one needs its own copy.
  for (ShaderProgram& p : programs) {
    p.Use();
    glUniform2f(p.Uniform("uScreen"), static_cast<float>(screen.x), static_cast<float>(screen.y));
    glUniform1i(p.Uniform("uTexture"), 0);
  }
  // Matches no mode, so the first batch always selects its program; the loop above left the last
  // one active.
  int used = -1;
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)), vertices.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  for (const Batch& b : batches) {
    if (b.count == 0) continue;
    if (b.mode != used) {
      programs[b.mode].Use();
      used = b.mode;
    }
    if (b.mode != kModeShape) glBindTexture(GL_TEXTURE_2D, b.texture);
    if (b.clipped) {
      glEnable(GL_SCISSOR_TEST);
      // GL counts scissor rows from the bottom: on a 600-high screen, a clip at y 100 with height
      // 50 starts at 450.
      glScissor(static_cast<GLint>(std::floor(b.clip.x)),
                static_cast<GLint>(std::floor(static_cast<float>(screen.y) - b.clip.y - b.clip.height)),
                static_cast<GLsizei>(std::ceil(b.clip.width)), static_cast<GLsizei>(std::ceil(b.clip.height)));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    // The last argument is a byte offset into the bound index buffer, not a pointer.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(b.firstIndex * sizeof(std::uint32_t)));
    ++drawCalls;
    triangles += static_cast<int>(b.count / 3);
  }
  // Blending stays on, and depth testing and culling stay off, so whatever draws next must set
  // them itself.
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  vertices.clear();
  indices.clear();
  batches.clear();
}

void UiPainter::End() { Flush(); }

}  // namespace rb
