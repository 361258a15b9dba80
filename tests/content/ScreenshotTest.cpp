// A level drawn for real through offscreen GL: the arena after the countdown and the HUD over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/glm.hpp>

#include "ContentWorld.h"
#include "engine/app/Window.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/LayoutRect.h"

namespace rb::test {
namespace {

class LevelPicture : public ContentWorld {
 protected:
  std::shared_ptr<Renderer> renderer;

  void OpenDisplay() {
    // No X server needed: SDL's offscreen driver gives a GL context through EGL.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowConfig wc;
    wc.width = 960;
    wc.height = 540;
    wc.hidden = true;
    std::string error;
    auto window = Window::Open(wc, engine.GetLog(), error);
    if (!window) GTEST_SKIP() << "no GL context can be had here: " << error;
    engine.AddModule(window, true);
    auto quality = std::make_shared<QualitySettings>(1, &engine.GetLog());
    renderer = Renderer::Create(engine, window, quality, error);
    ASSERT_TRUE(renderer) << error;
    renderer->SetDrawEveryFrame(false);
    engine.AddModule(renderer);
  }

  static float Spread(const PixelImage& image) {
    // Standard deviation of brightness over a coarse grid: a blank or flat picture is near 0.
    double sum = 0, sq = 0;
    int n = 0;
    for (int y = 0; y < image.Height(); y += 8)
      for (int x = 0; x < image.Width(); x += 8) {
        glm::u8vec4 p = image.At(x, y);
        double v = (p.r + p.g + p.b) / 3.0;
        sum += v;
        sq += v * v;
        ++n;
      }
    double mean = sum / n;
    return static_cast<float>(std::sqrt(std::max(0.0, sq / n - mean * mean)));
  }

  glm::vec4 Region(const PixelImage& image, const char* objectName) {
    SceneObject* o = S().Find(objectName);
    EXPECT_NE(o, nullptr) << objectName;
    if (!o) return {};
    auto* rect = o->GetComponent<LayoutRect>();
    EXPECT_NE(rect, nullptr) << objectName;
    if (!rect) return {};
    ScreenRect r = UiRenderer::PixelRect(*rect, {image.Width(), image.Height()});
    EXPECT_GT(r.width, 2.0f) << objectName;
    EXPECT_GT(r.height, 2.0f) << objectName;
    return image.Average(static_cast<int>(r.x), static_cast<int>(r.y), std::max(1, static_cast<int>(r.width)),
                         std::max(1, static_cast<int>(r.height)));
  }
};

TEST_F(LevelPicture, TheArenaAfterTheCountdownIsDrawnWithItsHudOnTop) {
  OpenDisplay();
  if (IsSkipped()) return;
  Load("Game");
  StartMatch();
  Run(0.5);
  PixelImage picture = renderer->Capture(engine);
  ASSERT_FALSE(picture.Empty());
  EXPECT_GT(Spread(picture), 12.0f) << "the picture is blank or flat";
  // The health bar is a red fill on a dark panel; the clock a light text on a dark plate.
  glm::vec4 bar = Region(picture, "HPBar");
  EXPECT_GT(bar.r, bar.g + 40.0f) << "health bar not drawn: " << bar.r << " " << bar.g << " " << bar.b;
  glm::vec4 clock = Region(picture, "SecondPanel");
  glm::vec4 sky = picture.Average(picture.Width() / 2 - 20, 150, 40, 10);
  EXPECT_GT(glm::length(glm::vec3(clock) - glm::vec3(sky)), 30.0f) << "clock panel not drawn";
  std::string error;
  EXPECT_TRUE(picture.SavePng(testing::TempDir() + "/level.png", error)) << error;
}

}  // namespace
}  // namespace rb::test
