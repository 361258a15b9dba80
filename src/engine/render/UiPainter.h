// UiPainter: batched 2D drawing on top of the scene, in screen pixels from the top-left: rounded
// panels, outlines, filled bars (horizontal, vertical, radial), images and text. Flat shapes and text
// share the glyph atlas texture, so a whole HUD is usually one draw call. Colours are sRGB.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/GlyphAtlas.h"
#include "engine/render/ScreenRect.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/TextLayout.h"

namespace rb {

class ShaderBinaryCache;

enum class BarFill { Horizontal, Vertical, Radial };

struct FillStyle {
  BarFill method = BarFill::Horizontal;
  float amount = 1.0f;   // 0 to 1
  bool reverse = false;  // fill from the right, the top, or anticlockwise
};

class UiPainter {
 public:
  UiPainter();
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Needs a current GL context. `fontPath` defaults to DejaVu Sans.
  // An empty `fontPath` takes GlyphAtlas::DefaultFont().
  bool Init(std::string& error, const std::string& fontPath = {}, ShaderBinaryCache* cache = nullptr);

  void Begin(glm::ivec2 screenSize);
  void End();  // draws everything queued since Begin

  void DrawRect(const ScreenRect& rect, const glm::vec4& colour, float radius = 0.0f);
  void DrawOutline(const ScreenRect& rect, const glm::vec4& colour, float width, float radius = 0.0f);
  // The filled part of `rect`; rounded corners belong to the whole rect, so a bar's end stays square.
  void DrawFilled(const ScreenRect& rect, const glm::vec4& colour, const FillStyle& fill, float radius = 0.0f);
  // `texture` is a GL texture name; `uv` is (u0, v0, u1, v1).
  void DrawImage(const ScreenRect& rect, unsigned int texture, const glm::vec4& colour,
                 const glm::vec4& uv = glm::vec4(0, 0, 1, 1), float radius = 0.0f);
  void DrawText(std::string_view utf8, const ScreenRect& box, const TextStyle& style);
  void DrawText(std::u32string_view text, const ScreenRect& box, const TextStyle& style);
  glm::vec2 MeasureText(std::string_view utf8, float size, float maxWidth = std::numeric_limits<float>::infinity());

  // Clips what follows to `rect` (intersected with the clip already in force).
  void PushClip(const ScreenRect& rect);
  void PopClip();

  GlyphAtlas& Atlas() { return atlas; }
  int DrawCalls() const { return drawCalls; }  // since Begin
  int Triangles() const { return triangles; }

 private:
  struct UiVertex {
    float x, y, u, v;
    std::uint32_t colour;
    float localX, localY, halfW, halfH;
    float radius, border, mode, unused;
  };
  struct Batch {
    int mode;  // which program draws it: kModeShape, kModeGlyph or kModeImage
    unsigned int texture;
    ScreenRect clip;
    bool clipped;
    std::size_t firstIndex;
    std::size_t count;
  };
  void Quad(const ScreenRect& area, const ScreenRect& shape, const glm::vec4& uv, std::uint32_t colour, float radius,
            float border, int mode, unsigned int texture);
  Batch& BatchFor(int mode, unsigned int texture);
  void Flush();
  void UploadAtlas();

  GlyphAtlas atlas;
  ShaderProgram programs[3];  // by mode
  unsigned int vao = 0, vbo = 0, ebo = 0, atlasTexture = 0;
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<Batch> batches;
  std::vector<ScreenRect> clips;
  glm::ivec2 screen{1};
  int drawCalls = 0;
  int triangles = 0;
  bool ready = false;
};

}  // namespace rb
