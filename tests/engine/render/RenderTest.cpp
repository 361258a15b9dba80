// Draws real frames through SDL's offscreen driver (no X server needed) and checks the pixels.
// Skipped, saying why, only when no GL 3.3 context can be had at all.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "SceneFixture.h"
#include "engine/app/ScenarioRunner.h"
#include "engine/app/ScreenshotStep.h"
#include "engine/app/Window.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Colour.h"
#include "engine/render/DecalSystem.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderBinaryCache.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Shaders.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Outline.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/VideoPlayer.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 480;
constexpr int kHeight = 270;
const glm::vec4 kSky = Rgb(0x87B5E0);
const fs::path kShots = "render-shots";  // left beside the test for a look
// Floor spots: one in the box's shadow (and in view beside it), one in the open sun.
const glm::vec3 kShadowSpot{-2.0f, 0.0f, 0.3f};
const glm::vec3 kLitSpot{0.0f, 0.0f, -2.0f};

struct Render : SceneFixture, ::testing::Test {
  std::shared_ptr<QualitySettings> quality = std::make_shared<QualitySettings>();
  std::shared_ptr<Window> window;
  std::shared_ptr<Renderer> renderer;
  Camera* camera = nullptr;
  std::shared_ptr<const Mesh> cube = std::make_shared<const Mesh>(Mesh::Box({1, 1, 1}));

  void SetUp() override {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowConfig wc;
    wc.width = kWidth;
    wc.height = kHeight;
    wc.hidden = true;
    std::string error;
    window = Window::Open(wc, engine.GetLog(), error);
    if (!window) GTEST_SKIP() << "no OpenGL 3.3 context here (" << error << "); the rendering tests need one";
    window->SetPacing(false);
    engine.GetServices().Provide<QualitySettings>(quality);
    renderer = Renderer::Create(engine, window, quality, error);
    ASSERT_TRUE(renderer) << error;
    engine.AddModule<Window>(window);
    engine.AddModule<Renderer>(renderer);
    fs::create_directories(kShots);
  }

  // A floor, a red box and a blue sphere under a warm sun that throws their shadows towards the camera.
  void BuildArena(Scene& s) {
    auto& cam = s.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.GetTransform().SetPosition({0, 3, -7});
    cam.GetTransform().SetRotation(LookRotation(glm::vec3(0, 0.8f, 0) - glm::vec3(0, 3, -7)));
    camera = &cam.AddComponent<Camera>();
    camera->SetClearColour(kSky);
    auto& sun = s.CreateObject("Sun");
    Light& light = sun.AddComponent<Light>();
    light.SetDirection({-0.45f, -1.0f, 0.55f});
    light.SetFog(glm::vec3(kSky), 30.0f, 90.0f);
    AddMesh(s.CreateObject("Floor"), Mesh::Plane({40, 40}), Material{Rgb(0x8FA86A)});
    auto& box = s.CreateObject("Box");
    box.GetTransform().SetPosition({-1.2f, 0.5f, 0});
    AddMesh(box, cube, Material{Rgb(0xD03A2A)});
    auto& ball = s.CreateObject("Ball");
    ball.GetTransform().SetPosition({1.2f, 0.6f, 0});
    AddMesh(ball, Mesh::Sphere(0.6f, 20, 12), Material{Rgb(0x2F5FD0), 0.3f});
  }

  // The image's pixel (from the top-left) that shows `world`.
  glm::ivec2 Pixel(const glm::vec3& world) {
    glm::vec3 p = camera->WorldToScreenPoint(world, glm::vec2(window->Size()));
    return {static_cast<int>(p.x), static_cast<int>(static_cast<float>(window->Size().y) - p.y)};
  }
  glm::vec4 Around(const PixelImage& img, glm::ivec2 p, int r = 3) {
    return img.Average(p.x - r, p.y - r, 2 * r + 1, 2 * r + 1);
  }
  static float Luma(glm::vec4 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

  PixelImage Shot(const std::string& name) {
    engine.RunFrame(1.0 / 60);
    PixelImage img = renderer->Capture(engine);
    std::string error;
    EXPECT_TRUE(img.SavePng(kShots / (name + ".png"), error)) << error;
    return img;
  }
};

TEST_F(Render, DrawsTheSceneLitWithShadowsUnderTheSky) {
  Load([this](Scene& s) { BuildArena(s); });
  PixelImage img = Shot("arena-lit");
  ASSERT_EQ(img.Width(), kWidth);
  ASSERT_EQ(img.Height(), kHeight);

  glm::vec4 box = Around(img, Pixel({-1.2f, 0.5f, -0.5f}));
  glm::vec4 ball = Around(img, Pixel({1.2f, 0.6f, -0.6f}));
  glm::vec4 sky = Around(img, {kWidth / 2, 4});
  EXPECT_GT(box.r, box.g + 60) << "box " << box.r << " " << box.g << " " << box.b;
  EXPECT_GT(box.r, box.b + 60);
  EXPECT_GT(ball.b, ball.r + 60) << "ball " << ball.r << " " << ball.g << " " << ball.b;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sky[k], kSky[k] * 255.0f, 22.0f) << "sky channel " << k;

  // The box's shadow falls on the floor down-sun of it; the same floor beside the box stays lit.
  float shade = Luma(Around(img, Pixel(kShadowSpot)));
  float lit = Luma(Around(img, Pixel(kLitSpot)));
  EXPECT_LT(shade, lit * 0.8f) << "shadow " << shade << " lit " << lit;

  const FrameStats& st = renderer->Stats();
  EXPECT_GT(st.triangles, 300);
  EXPECT_EQ(st.instances, 3);
}

TEST_F(Render, EachQualityLevelLooksDifferentAndSwitchesAtOnce) {
  Load([this](Scene& s) { BuildArena(s); });
  std::vector<PixelImage> shots;
  for (int level = 0; level < quality->Count(); ++level) {
    quality->SetQualityLevel(level);
    shots.push_back(Shot("arena-" + quality->Current().name));
  }
  float shadeLow = Luma(Around(shots[0], Pixel(kShadowSpot)));
  float litLow = Luma(Around(shots[0], Pixel(kLitSpot)));
  EXPECT_GT(shadeLow, litLow * 0.9f) << "Low draws no shadows";
  for (std::size_t i = 1; i < shots.size(); ++i) {
    float shade = Luma(Around(shots[i], Pixel(kShadowSpot)));
    EXPECT_LT(shade, litLow * 0.8f) << quality->Levels()[i].name;
  }
  // Neighbouring levels never give the same picture.
  for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_NE(shots[i].Bytes(), shots[i - 1].Bytes()) << i;
}

TEST_F(Render, ProgramsBuiltAtFirstUseDrawTheSamePictureAsProgramsBuiltAhead) {
  // Every kind of program draws here: lit meshes, a faded one, a decal, a particle, the present.
  Scene& s = Load([this](Scene& s) { BuildArena(s); });
  s.Find("Box")->GetComponent<MeshRenderer>()->SetFade(0.5f);
  s.System<DecalSystem>().Add({0.0f, 0.0f, -1.2f}, 1.0f, Rgb(0xF0E020), 30.0f);
  s.CreateObject("Sparks").AddComponent<ParticleSystem>().Particles().push_back(
      {{0.0f, 3.4f, 0.0f}, Rgb(0xFF20FF), 0.8f});
  std::string error;
  auto ahead = Renderer::Create(engine, window, quality, error);
  ASSERT_TRUE(ahead) << error;
  int built = 0;
  while (ahead->BuildPendingProgram() && built < 100) ++built;
  EXPECT_GT(built, 0);
  EXPECT_FALSE(ahead->BuildPendingProgram()) << "every program is built once";
  engine.RunFrame(1.0 / 60);
  for (int level = 0; level < quality->Count(); ++level) {
    quality->SetQualityLevel(level);
    PixelImage atFirstUse = renderer->Capture(engine);
    PixelImage builtAhead = ahead->Capture(engine);
    EXPECT_TRUE(atFirstUse.Bytes() == builtAhead.Bytes()) << quality->Current().name << " differs";
  }
}

TEST_F(Render, OnACpuRasteriserHighAndUltraSmoothEdgesAndStillLookLikeThemselves) {
  quality->AdaptToRenderer("llvmpipe (LLVM 15.0.6, 256 bits)", engine.GetLog());
  Load([this](Scene& s) { BuildArena(s); });
  std::vector<PixelImage> shots;
  for (int level = 0; level < quality->Count(); ++level) {
    quality->SetQualityLevel(level);
    shots.push_back(Shot("arena-cpu-" + quality->Current().name));
  }
  float litLow = Luma(Around(shots[0], Pixel(kLitSpot)));
  for (std::size_t i = 1; i < shots.size(); ++i) {
    SCOPED_TRACE(quality->Levels()[i].name);
    EXPECT_LT(Luma(Around(shots[i], Pixel(kShadowSpot))), litLow * 0.8f);
    EXPECT_NE(shots[i].Bytes(), shots[i - 1].Bytes());
    EXPECT_NEAR(Luma(Around(shots[i], Pixel(kLitSpot))), litLow, 12.0f);  // smoothing moves no colours
  }
  // Across the box's silhouette the smoothed picture has more in-between shades than the hard one.
  auto blends = [&](const PixelImage& img) {
    glm::ivec2 c = Pixel({-1.7f, 0.5f, -0.5f});
    int n = 0;
    for (int y = c.y - 12; y <= c.y + 12; ++y)
      for (int x = c.x - 12; x <= c.x + 12; ++x) {
        glm::vec4 p = img.At(x, y);
        if (p.r > p.g + 15 && p.r < p.g + 90) ++n;  // neither the red box nor the floor
      }
    return n;
  };
  EXPECT_GT(blends(shots[2]), blends(shots[1]));
}

// The kept shader binaries: used when everything checks out, and compiled afresh (and rewritten)
// when the file is damaged, cut short, or from another driver.
TEST_F(Render, ShaderBinariesAreKeptAndAnyBadCacheFileFallsBackToCompiling) {
  if (!ShaderBinaryCache::Supported()) GTEST_SKIP() << "this GL cannot save program binaries";
  fs::path folder = fs::temp_directory_path() / ("rb-shader-cache-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const std::string driver = ShaderBinaryCache::DriverId();
  auto build = [&](const std::string& writer, int hits, int rejected) {
    ShaderBinaryCache cache(folder, writer);
    ShaderProgram p;
    std::string error;
    EXPECT_TRUE(p.Build("present", shaders::kPresentVertex, shaders::kPresentFragment, error, {},
                        ShaderProgram::kDialect, &cache))
        << error;
    int linked = 0;
    glGetProgramiv(p.Id(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(cache.Hits(), hits);
    EXPECT_EQ(cache.Rejected(), rejected);
  };
  auto file = [&] {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);  // no temporary files left behind
    return files.empty() ? fs::path() : files.front();
  };
  auto rewrite = [&](auto change) {
    fs::path f = file();
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    change(bytes);
    std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
  };
  {
    SCOPED_TRACE("first run: compiled and saved");
    build(driver, 0, 0);
  }
  {
    SCOPED_TRACE("second run: loaded");
    build(driver, 1, 0);
  }
  const std::pair<const char*, std::function<void(std::string&)>> damage[] = {
      {"a flipped byte in the binary",
       [](std::string& b) { b[b.size() - 9] = static_cast<char>(b[b.size() - 9] ^ 0x5A); }},
      {"cut short", [](std::string& b) { b.resize(b.size() / 2); }},
      {"bytes added", [](std::string& b) { b += "tail"; }},
      {"not ours at all", [](std::string& b) { b.assign(4000, '\x7F'); }},
      {"empty", [](std::string& b) { b.clear(); }},
  };
  for (const auto& [what, change] : damage) {
    SCOPED_TRACE(what);
    rewrite(change);
    build(driver, 0, 1);  // compiled again ...
    build(driver, 1, 0);  // ... and the file mended
  }
  {
    SCOPED_TRACE("written by another driver");
    build("Other Vendor | Other GPU | 9.9", 0, 1);
    build(driver, 0, 1);
    build(driver, 1, 0);
  }
  fs::remove_all(folder);
}

TEST_F(Render, MeshesSharingAMeshAreOneDrawCall) {
  Scene& s = Load([this](Scene& s) { BuildArena(s); });
  engine.RunFrame(1.0 / 60);
  int before = renderer->Stats().drawCalls;
  int trianglesBefore = renderer->Stats().triangles;
  for (int i = 0; i < 20; ++i) {
    auto& crate = s.CreateObject("Crate");
    crate.GetTransform().SetPosition({-4.0f + 0.45f * static_cast<float>(i), 0.2f, 3.0f});
    // Sizes and tints differ per instance, the mesh is shared: still one draw (and one shadow draw).
    MeshRenderer& r = AddMesh(crate, cube, Material{Rgb(0xA07040)});
    r.SetMeshScale(0.3f + 0.01f * static_cast<float>(i));
    r.SetTint(i % 2 ? Rgb(0xFFFFFF) : Rgb(0x8080FF));
  }
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(renderer->Stats().drawCalls, before);
  EXPECT_EQ(renderer->Stats().triangles - trianglesBefore, 20 * 12 * 2);  // drawn and casting shadows
}

TEST_F(Render, AMeshPoseSizesTheMeshInsideItsObject) {
  Scene& s = Load([this](Scene& s) { BuildArena(s); });
  glm::vec3 beside(-1.2f + 1.0f, 0.5f, -0.55f);  // floor level beside the unit box, in front of the ball
  glm::vec4 before = Around(Shot("pose-before"), Pixel(beside), 1);
  s.Find("Box")->GetComponent<MeshRenderer>()->SetMeshScale(2.4f);
  glm::vec4 after = Around(Shot("pose-after"), Pixel(beside), 1);
  EXPECT_LT(before.r, before.g + 20) << "floor or ball before";
  EXPECT_GT(after.r, after.g + 60) << "the grown box covers it";
}

// The shadows of casters that stand still are drawn once and kept; each frame adds the moving ones.
// A kept shadow must follow its caster when it moves, and go when it goes.
TEST_F(Render, ShadowsOfStillCastersAreKeptAndFollowTheirCasterWhenItMovesOrGoes) {
  Scene& s = Load([this](Scene& s) { BuildArena(s); });
  auto rebuildsOver = [&](int frames) {
    int n = 0;
    for (int i = 0; i < frames; ++i) {
      engine.RunFrame(1.0 / 60);
      n += renderer->Stats().shadowRebuilds;
    }
    return n;
  };
  auto shade = [&](const PixelImage& img, const glm::vec3& spot) { return Luma(Around(img, Pixel(spot))); };
  rebuildsOver(40);  // everything has stood still long enough to be kept
  EXPECT_EQ(rebuildsOver(20), 0) << "nothing moved, so the kept shadows were reused";
  PixelImage kept = Shot("kept-shadows");
  const float lit = shade(kept, kLitSpot);
  EXPECT_LT(shade(kept, kShadowSpot), lit * 0.8f) << "the kept map holds the box's shadow";

  // Moved: the box's shadow leaves the old spot at once and falls beside the box's new place.
  SceneObject& box = *s.Find("Box");
  const glm::vec3 shift{0.0f, 0.0f, 2.5f};
  box.GetTransform().SetPosition(glm::vec3(-1.2f, 0.5f, 0.0f) + shift);
  EXPECT_EQ(rebuildsOver(1), 1);
  PixelImage moved = Shot("kept-shadows-moved");
  EXPECT_GT(shade(moved, kShadowSpot), lit * 0.9f) << "no shadow left where the box was";
  EXPECT_LT(shade(moved, kShadowSpot + shift), lit * 0.8f) << "the shadow moved with the box";
  // Still again at its new place: kept again, and still right.
  rebuildsOver(40);
  EXPECT_EQ(rebuildsOver(10), 0);
  EXPECT_LT(shade(Shot("kept-shadows-settled"), kShadowSpot + shift), lit * 0.8f);

  // Moving every frame: drawn over the kept map each frame, and where it was is the kept map again.
  const glm::vec3 aside{-2.5f, 0.0f, 0.0f};
  box.GetTransform().SetPosition(glm::vec3(-1.2f, 0.5f, 0.0f) + shift + aside);
  EXPECT_EQ(rebuildsOver(1), 1) << "a kept caster moved";
  box.GetTransform().SetPosition(glm::vec3(-1.2f, 0.5f, 0.0f) + shift);
  EXPECT_EQ(rebuildsOver(1), 0) << "a moving caster leaves the kept map alone";
  box.GetTransform().SetPosition(glm::vec3(-1.2f, 0.5f, 0.0f) + shift + aside);
  EXPECT_EQ(rebuildsOver(1), 0);
  PixelImage moving = Shot("kept-shadows-moving");
  EXPECT_GT(shade(moving, kShadowSpot + shift), lit * 0.9f) << "last frame's shadow is gone";
  EXPECT_LT(shade(moving, kShadowSpot + shift + aside), lit * 0.8f);

  // Gone: its kept shadow goes with it.
  s.Destroy(box);
  engine.RunFrame(1.0 / 60);
  EXPECT_GT(shade(Shot("kept-shadows-gone"), kShadowSpot + shift + aside), lit * 0.9f);
}

// A body faded by the camera keeps its share of pixels in a regular dither, so what stands behind it
// shows through evenly; at full strength it is solid again.
TEST_F(Render, AFadedMeshKeepsItsShareOfPixelsSpreadEvenlyAndIsSolidAtFull) {
  Scene& s = Load([this](Scene& s) { BuildArena(s); });
  MeshRenderer& box = *s.Find("Box")->GetComponent<MeshRenderer>();
  const glm::ivec2 centre = Pixel({-1.2f, 0.5f, -0.5f});  // the box's face toward the camera
  constexpr int kSide = 16;                               // four dither tiles a side, inside the face
  auto redShare = [&](const PixelImage& img, int x0, int y0, int side) {
    int red = 0;
    for (int y = y0; y < y0 + side; ++y)
      for (int x = x0; x < x0 + side; ++x) {
        const glm::u8vec4 c = img.At(x, y);
        red += c.r > c.g + 60 && c.r > c.b + 60 ? 1 : 0;
      }
    return static_cast<float>(red) / static_cast<float>(side * side);
  };
  const int x0 = centre.x - kSide / 2, y0 = centre.y - kSide / 2;
  struct Case {
    float fade;
    float low, high;
  };
  for (const Case& c : {Case{1.0f, 0.99f, 1.0f}, Case{0.3f, 0.25f, 0.35f}, Case{0.6f, 0.55f, 0.65f}}) {
    SCOPED_TRACE(c.fade);
    box.SetFade(c.fade);
    const PixelImage img = Shot("fade-" + std::to_string(static_cast<int>(c.fade * 100)));
    const float share = redShare(img, x0, y0, kSide);
    EXPECT_GE(share, c.low);
    EXPECT_LE(share, c.high);
    // Every 4x4 tile keeps some of the box and (faded) lets something through.
    for (int ty = 0; ty < kSide; ty += 4)
      for (int tx = 0; tx < kSide; tx += 4) {
        const float tile = redShare(img, x0 + tx, y0 + ty, 4);
        EXPECT_GT(tile, 0.0f) << "tile " << tx << "," << ty;
        if (c.fade < 1.0f) {
          EXPECT_LT(tile, 1.0f) << "tile " << tx << "," << ty;
        }
      }
  }
}

TEST_F(Render, DrawsDecalsParticlesAndTextOnTop) {
  Scene& s = Load([this](Scene& s) { BuildArena(s); });
  s.System<DecalSystem>().Add({0.0f, 0.0f, -1.2f}, 1.0f, Rgb(0xF0E020), 30.0f);
  auto& sparks = s.CreateObject("Sparks");
  ParticleSystem& ps = sparks.AddComponent<ParticleSystem>();
  ps.SetAdditive(true);
  ps.Particles().push_back({{0.0f, 3.4f, 0.0f}, Rgb(0xFF20FF), 0.8f});
  renderer->AddOverlay([](UiPainter& p, glm::ivec2) {
    p.DrawRect({10, 200, 300, 60}, Rgb(0x101418, 0.9f), 12);
    p.DrawOutline({10, 200, 300, 60}, Rgb(0xFFC040), 3, 12);
    TextStyle style;
    style.size = 28;
    style.colour = Rgb(0xFFFFFF);
    style.verticalAlign = VerticalAlign::Middle;
    style.align = HorizontalAlign::Centre;
    p.DrawText("Ragbrawl Ğİış Жж", {10, 200, 300, 60}, style);
    p.DrawFilled({330, 210, 140, 40}, Rgb(0x30D050), {BarFill::Horizontal, 0.5f}, 8);
  });
  PixelImage img = Shot("effects-and-text");

  glm::vec4 decal = Around(img, Pixel({0.0f, 0.0f, -1.2f}), 2);
  EXPECT_GT(decal.r, decal.b + 80) << "the yellow splat on the floor";
  EXPECT_GT(decal.g, decal.b + 80);
  glm::vec4 spark = Around(img, Pixel({0.0f, 3.4f, 0.0f}), 1);
  EXPECT_GT(spark.r, spark.g + 60) << "the magenta spark in the sky";
  EXPECT_GT(spark.b, spark.g + 60);

  // Text: many bright pixels in the middle of the panel, the panel's own dark colour at its edge.
  int bright = 0;
  for (int y = 205; y < 255; ++y)
    for (int x = 40; x < 280; ++x)
      if (Luma(glm::vec4(img.At(x, y))) > 200) ++bright;
  EXPECT_GT(bright, 300);
  EXPECT_LT(Luma(Around(img, {22, 230}, 2)), 40.0f);
  glm::vec4 rim = Around(img, {160, 201}, 0);
  EXPECT_GT(rim.r, 200);                         // the outline
  EXPECT_GT(Around(img, {360, 230}, 3).g, 150);  // the filled half of the bar
  EXPECT_GT(Around(img, {440, 230}, 3).r, 100);  // and the empty half shows the scene
}

TEST_F(Render, F12SavesAScreenshotInThePicturesFolderAndSaysWhere) {
  Load([this](Scene& s) { BuildArena(s); });
  fs::path pictures = fs::absolute(kShots / "pictures");
  fs::remove_all(pictures);
  setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  CapturingSink capture(engine.GetLog());
  auto press = [](SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  };
  press(SDLK_F12);
  press(SDLK_F3);
  engine.RunFrame(1.0 / 60);
  unsetenv("XDG_PICTURES_DIR");
  ASSERT_TRUE(fs::exists(pictures));
  int files = 0;
  for (auto& entry : fs::directory_iterator(pictures)) {
    ++files;
    EXPECT_EQ(entry.path().extension(), ".png");
    EXPECT_TRUE(capture.Contains("screenshot saved to " + entry.path().string()));
  }
  EXPECT_EQ(files, 1);
  EXPECT_TRUE(renderer->OverlayVisible());
  Shot("stats-overlay");
}

TEST_F(Render, FollowsTheWindowSizeAndTellsListenersWhenItChanges) {
  Load([this](Scene& s) { BuildArena(s); });
  glm::ivec2 told(0);
  window->AddResizeListener([&](glm::ivec2 size) { told = size; });
  SDL_SetWindowSize(window->Handle(), 320, 200);
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(told, glm::ivec2(320, 200));
  EXPECT_EQ(window->Size(), glm::ivec2(320, 200));
  PixelImage img = renderer->Capture(engine);
  EXPECT_EQ(img.Width(), 320);
  EXPECT_EQ(img.Height(), 200);
}

TEST_F(Render, TheScenarioScreenshotStepDrawsOnDemandWhenFramesAreNotDrawn) {
  engine.Scenes().Register("Arena", [this](Scene& s) { BuildArena(s); });
  renderer->SetDrawEveryFrame(false);
  fs::path file = fs::absolute(kShots / "scenario-step.png");
  fs::remove(file);
  ScenarioRunner runner(engine);
  RegisterScreenshotStep(runner, [this](Engine&, std::string&) { return renderer.get(); });
  std::string error;
  ASSERT_TRUE(runner.Load(
      nlohmann::json{{"scene", "Arena"}, {"steps", {{{"frames", 3}}, {{"screenshot", file.string()}}}}}, error))
      << error;
  EXPECT_FALSE(runner.Load(nlohmann::json{{"steps", {{{"screenshot", 4}}}}}, error));
  EXPECT_NE(error.find("expected a file name"), std::string::npos) << error;
  ASSERT_TRUE(runner.Load(
      nlohmann::json{{"scene", "Arena"}, {"steps", {{{"frames", 3}}, {{"screenshot", file.string()}}}}}, error));
  EXPECT_EQ(runner.Run(), 0) << runner.FailureText();
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(renderer->Stats().frameMs, 0.0);  // no frame was drawn for the screen
  EXPECT_GT(renderer->Stats().drawCalls, 0);  // but the capture was
}

// A display opened in the middle of a run tells the input its size after the frame's layout pass: the
// picture taken at once must still be laid out for it.
TEST_F(Render, ACaptureRightAfterTheScreenChangesLaysTheCanvasOutForTheNewScreen) {
  auto input = std::make_shared<Input>();
  input->SetScreenSize({1920, 1080});
  engine.AddModule<Input>(input);
  Load([this](Scene& s) {
    BuildArena(s);
    CreateImage(CreateCanvas(s, "HUD"), "HPBar", RectSpec::At({0.5f, 0}, {0, 60}, {800, 80}), Rgb(0xE02020));
  });
  engine.RunFrame(1.0 / 60);
  window->AttachInput(input);
  PixelImage img = renderer->Capture(engine);
  ScreenRect bar =
      UiRenderer::PixelRect(*engine.CurrentScene()->Find("HPBar")->GetComponent<LayoutRect>(), window->Size());
  EXPECT_NEAR(bar.width, 200.0f, 0.5f);
  glm::vec4 middle = Around(img, {kWidth / 2, kHeight - 25}, 2);
  EXPECT_GT(middle.r, middle.g + 100);
  EXPECT_LT(Around(img, {kWidth / 2 + 110, kHeight - 25}, 2).r, 200);  // the bar ends where a quarter-size one ends
}

TEST_F(Render, AFrameWithoutACameraStillDrawsTheUi) {
  Load([](Scene&) {});
  renderer->AddOverlay([](UiPainter& p, glm::ivec2 screen) {
    p.DrawRect({0, 0, static_cast<float>(screen.x) / 2, static_cast<float>(screen.y)}, Rgb(0xFF8000));
  });
  PixelImage img = Shot("ui-only");
  EXPECT_GT(Around(img, {50, 50}).r, 240);
  EXPECT_LT(Luma(Around(img, {kWidth - 50, 50})), 40.0f);
}

TEST_F(Render, DrawsTheCanvasPanelsBarsTextAndSpritesAtTheWindowsSize) {
  auto input = std::make_shared<Input>();
  engine.AddModule<Input>(input);
  window->AttachInput(input);
  ASSERT_EQ(input->ScreenSize(), glm::vec2(kWidth, kHeight));  // the canvas lays out for the real window
  PixelImage check(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int k = 0; k < 4; ++k)
        check.Bytes()[static_cast<std::size_t>((y * 8 + x) * 4 + k)] = ((x / 4 + y / 4) % 2 || k == 3) ? 255 : 0;
  renderer->RegisterSprite("Check", check);
  CapturingSink capture(engine.GetLog());
  Load([this](Scene& s) {
    BuildArena(s);
    SceneObject& hud = CreateCanvas(s, "HUD");
    // Canvas units: 1920x1080 scaled to 480x270, a quarter.
    Image& panel = CreateImage(hud, "Panel", RectSpec::At({0, 1}, {40, -40}, {600, 400}), Rgb(0x202830));
    panel.SetSprite("rounded:80");
    Image& bar = CreateImage(hud, "HPBar", RectSpec::At({0.5f, 0}, {0, 60}, {800, 80}), Rgb(0xE02020));
    bar.SetType(ImageType::Filled);
    bar.SetFillAmount(0.5f);
    TextLabel& text = CreateText(hud, "HPText", RectSpec::At({0, 1}, {40, -40}, {600, 400}), "100 Жизнь İş", 96);
    text.SetColor(Rgb(0xFFFFFF));
    text.Object().AddComponent<Outline>(Rgb(0x000000), glm::vec2(6, -6));
    Image& pic = CreateImage(hud, "Icon", RectSpec::At({1, 1}, {-40, -40}, {320, 320}), Rgb(0xFFFFFF));
    pic.SetSprite("Check");
    Image& knob = CreateImage(hud, "Knob", RectSpec::At({1, 0}, {-60, 60}, {240, 240}), Rgb(0x40E040));
    knob.SetSprite("circle");
    CreateImage(hud, "Odd", RectSpec::At({0.5f, 0.5f}, {0, 0}, {4, 4}), Rgb(0x000000, 0.01f)).SetSprite("NoSuchSprite");
    Image& loading = CreateImage(hud, "Loading", RectSpec::At({0.5f, 1}, {0, -40}, {200, 200}), Rgb(0x303030));
    loading.Object().AddComponent<VideoPlayer>("Loading", 8, 12.0f).Play();
  });
  PixelImage img = Shot("hud");
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(capture.Count("\"NoSuchSprite\", which does not exist"), 1);

  // The panel (rounded) covers the top-left; its corner stays the scene behind.
  EXPECT_LT(Luma(Around(img, {30, 90}, 2)), 60.0f);
  EXPECT_GT(Around(img, {11, 11}, 0).b, 150);  // sky through the rounded corner
  // The bar's left half is red, its right half shows the floor.
  ScreenRect bar =
      UiRenderer::PixelRect(*engine.CurrentScene()->Find("HPBar")->GetComponent<LayoutRect>(), window->Size());
  EXPECT_NEAR(bar.width, 200.0f, 0.5f);
  glm::ivec2 mid(static_cast<int>(bar.Centre().x), static_cast<int>(bar.Centre().y));
  glm::vec4 full = Around(img, mid - glm::ivec2(50, 0), 2), empty = Around(img, mid + glm::ivec2(50, 0), 2);
  EXPECT_GT(full.r, full.g + 100);
  EXPECT_LT(empty.r, empty.g);
  // Text: crisp white strokes (pixels at full brightness) and the black outline beside them.
  int white = 0, black = 0;
  for (int y = 10; y < 110; ++y)
    for (int x = 10; x < 160; ++x) {
      float l = Luma(glm::vec4(img.At(x, y)));
      white += l > 245.0f;
      black += l < 8.0f;
    }
  EXPECT_GT(white, 150);
  EXPECT_GT(black, 100);
  // The registered picture: a 2x2 checker in the top-right corner, dark at its top-left.
  EXPECT_LT(Luma(Around(img, {kWidth - 10 - 60, 10 + 20}, 3)), 50.0f);
  EXPECT_GT(Luma(Around(img, {kWidth - 10 - 20, 10 + 20}, 3)), 200.0f);
  // The knob is round: its centre green, its bounding box's corner not.
  EXPECT_GT(Around(img, {kWidth - 15 - 30, kHeight - 15 - 30}, 2).g, 180);
  EXPECT_LT(Around(img, {kWidth - 15 - 58, kHeight - 15 - 58}, 1).g, 180);
}

// A see-through touch area shows its outline as an edge only: no filled block, no faint wash over the
// scene while no finger is on it.
TEST_F(Render, AnUnseenAreaShowsOnlyItsOutlineAndNothingWithoutIt) {
  auto input = std::make_shared<Input>();
  engine.AddModule<Input>(input);
  window->AttachInput(input);
  Load([this](Scene& s) {
    BuildArena(s);
    SceneObject& hud = CreateCanvas(s, "HUD");
    Image& area = CreateImage(hud, "Area", RectSpec::At({0, 0}, {40, 40}, {800, 600}), Rgb(0xFFFFFF, 0.0f));
    auto& edge = area.Object().AddComponent<Outline>(Rgb(0xFFFFFF), glm::vec2(8, -8));
    edge.SetUseGraphicAlpha(false);
  });
  PixelImage before = renderer->Capture(engine);
  engine.CurrentScene()->Find("Area")->GetComponent<Outline>()->SetEnabled(false);
  PixelImage without = renderer->Capture(engine);
  // The area spans x 10..210 and y 110..260 of the 480x270 picture; its edge is 2 pixels wide.
  EXPECT_GT(Luma(Around(before, {110, 109}, 0)), 245.0f);                    // the edge
  EXPECT_EQ(Around(before, {110, 185}, 3), Around(without, {110, 185}, 3));  // inside: the scene as it is
  EXPECT_LT(Luma(Around(without, {110, 109}, 0)), 245.0f);
}

// A dropdown shows a caret at its right end in its caption's ink: pointing down while closed, up while
// its list is open.
TEST_F(Render, ADropdownShowsACaretThatPointsDownClosedAndUpOpen) {
  auto input = std::make_shared<Input>();
  engine.AddModule<Input>(input);
  window->AttachInput(input);
  Dropdown* dropdown = nullptr;
  Load([&](Scene& s) {
    BuildArena(s);
    SceneObject& hud = CreateCanvas(s, "HUD");
    // 200x40 pixels in the middle of the 480x270 picture: x 140..340, y 115..155.
    dropdown = &CreateDropdown(hud, "Choice", RectSpec::At({0.5f, 0.5f}, {0, 0}, {800, 160}), {"Low", "High"});
    dropdown->Object().GetComponent<Image>()->SetColor(Rgb(0xFFFFFF));
    dropdown->CaptionText()->SetColor(Rgb(0x000000));
  });
  // The caret's rows run from y 132 to 138 about x 320; its wide end is 12 pixels across, its tip 2.
  auto wideAtTop = [&](const PixelImage& img) {
    return Luma(Around(img, {316, 132}, 0)) < 100.0f && Luma(Around(img, {316, 138}, 0)) > 200.0f;
  };
  auto wideAtBottom = [&](const PixelImage& img) {
    return Luma(Around(img, {316, 138}, 0)) < 100.0f && Luma(Around(img, {316, 132}, 0)) > 200.0f;
  };
  PixelImage closed = renderer->Capture(engine);
  EXPECT_TRUE(wideAtTop(closed));
  dropdown->Show();
  engine.RunFrame(1.0 / 60);
  EXPECT_TRUE(wideAtBottom(renderer->Capture(engine)));
}

}  // namespace
}  // namespace rb::test

// The shaders keep to what GLSL ES 3.00 accepts: a phone or browser build only swaps their header.
#include <epoxy/gl.h>

#include "engine/render/ShaderProgram.h"
#include "engine/render/Shaders.h"

namespace rb::test {
namespace {

TEST(ShaderDialects, EveryShaderCompilesAsGlslEs300) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Like Window, it keeps SDL's video and GL driver loaded until the process ends.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || SDL_GL_LoadLibrary(nullptr) != 0)
    GTEST_SKIP() << "no SDL video with a GL driver: " << SDL_GetError();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_Window* w = SDL_CreateWindow("es", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
  if (!c) {
    if (w) SDL_DestroyWindow(w);
    GTEST_SKIP() << "no OpenGL ES 3.0 context here to check the shaders against";
  }
  EXPECT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).find("OpenGL ES"), std::string::npos);
  for (const shaders::Source& s : shaders::All()) {
    for (int taps : {0, 1, 4, 9}) {
      if (!s.lit && taps > 0) continue;
      ShaderProgram p;
      std::string error;
      const std::string defines = s.defines + (s.lit ? shaders::LightingDefines(taps) : std::string());
      EXPECT_TRUE(p.Build(s.name, s.vertex, s.fragment, error, defines, ShaderDialect::Es)) << error;
    }
  }
  SDL_GL_DeleteContext(c);
  SDL_DestroyWindow(w);
}

}  // namespace
}  // namespace rb::test
