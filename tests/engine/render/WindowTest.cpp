// The window's own behaviour: fullscreen toggles, close requests, focus, the frame-rate cap and
// feeding the input backend. Runs on SDL's offscreen driver when there is no display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "SceneFixture.h"
#include "engine/app/Window.h"
#include "engine/input/Input.h"

namespace rb::test {
namespace {

struct WindowTest : SceneFixture, ::testing::Test {
  std::shared_ptr<Window> window;
  std::shared_ptr<Input> input = std::make_shared<Input>();

  void SetUp() override {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowConfig wc;
    wc.width = 320;
    wc.height = 200;
    wc.hidden = true;
    std::string error;
    window = Window::Open(wc, engine.GetLog(), error);
    if (!window) GTEST_SKIP() << "no window with an OpenGL 3.3 context here (" << error << ")";
    window->SetPacing(false);
    engine.AddModule<Window>(window);
    engine.AddModule<Input>(input);
    window->AttachInput(input);
    Load([](Scene&) {});
  }

  static void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  void WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    e.window.windowID = SDL_GetWindowID(window->Handle());
    SDL_PushEvent(&e);
  }
};

TEST_F(WindowTest, OpensAGl33CoreContextOfTheAskedSize) {
  EXPECT_EQ(window->Size(), glm::ivec2(320, 200));
  EXPECT_FALSE(window->GlVersion().empty());
  EXPECT_NE(window->GlVersion().find("Core"), std::string::npos) << window->GlVersion();
  EXPECT_EQ(input->ScreenSize(), glm::vec2(320, 200));  // the UI lays out for the window
}

TEST_F(WindowTest, F11AndAltEnterToggleFullscreenAndTheGameNeverSeesThoseKeys) {
  CapturingSink capture(engine.GetLog());
  bool before = window->Fullscreen();
  PushKey(SDL_SCANCODE_F11, SDLK_F11, true);
  engine.RunFrame(1.0 / 60);
  bool toggled = window->Fullscreen() != before;
  // A driver without fullscreen says so and stays windowed; either way the key was the window's.
  EXPECT_TRUE(toggled || capture.Contains("could not switch to fullscreen"));
  EXPECT_FALSE(input->GetKeyDown(Key::F11));
  PushKey(SDL_SCANCODE_F11, SDLK_F11, false);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_LALT);
  engine.RunFrame(1.0 / 60);
  EXPECT_FALSE(input->GetKeyDown(Key::Enter));
  if (toggled) {
    EXPECT_EQ(window->Fullscreen(), before);
  }
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false, KMOD_LALT);
  engine.RunFrame(1.0 / 60);
  EXPECT_FALSE(input->GetKeyUp(Key::Enter));
  // Enter alone is the game's.
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  engine.RunFrame(1.0 / 60);
  EXPECT_TRUE(input->GetKeyDown(Key::Enter));
}

TEST_F(WindowTest, LosingTheFocusKeepsTheGameRunningAndClosingQuits) {
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  engine.RunFrame(1.0 / 60);
  EXPECT_FALSE(window->Focused());
  double t = engine.GetTime().GameTime();
  engine.RunFrames(10);
  EXPECT_GT(engine.GetTime().GameTime(), t);
  EXPECT_FALSE(engine.QuitRequested());
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  engine.RunFrame(1.0 / 60);
  EXPECT_TRUE(window->Focused());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  engine.RunFrame(1.0 / 60);
  EXPECT_TRUE(window->CloseRequested());
  EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(WindowTest, WithoutVsyncFramesAreHeldToTheFrameRateTarget) {
  ASSERT_FALSE(window->Vsync() && !window->Offscreen());
  window->SetPacing(true);
  engine.GetTime().SetFrameRateTarget(60);
  window->Present();  // starts the beat
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 6; ++i) {
    engine.RunFrame(1.0 / 60);  // picks up the engine's target
    window->Present();
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Never faster than the target; a loaded machine may make one frame late and the next catch up on the
  // beat, so allow one beat of slack (unpaced, six frames take a few milliseconds).
  EXPECT_GE(ms, 5 * 1000.0 / 60);
  EXPECT_EQ(window->FrameRateTarget(), 60);
}

}  // namespace
}  // namespace rb::test
