#include "engine/app/ConsoleOverlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"

namespace rb {
namespace {

class ConsoleOverlayTest : public ::testing::Test {
 protected:
  void Key(SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    overlay.HandleEvent(e);
  }
  void Type(const std::string& s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, s.c_str(), sizeof(e.text.text) - 1);
    overlay.HandleEvent(e);
  }
  void Run(const std::string& line) {
    Type(line);
    Key(SDL_SCANCODE_RETURN);
  }
  bool HasLine(const std::string& line) const {
    const auto& l = overlay.Lines();
    return std::find(l.begin(), l.end(), line) != l.end();
  }

  Engine engine{EngineConfig{.logToStderr = false}};
  ConsoleOverlay overlay{engine};
};

TEST_F(ConsoleOverlayTest, WhileOpenTheGameSeesNoKeysAndWhatWasHeldIsReleased) {
  auto& input = engine.AddModule(std::make_shared<Input>());
  SdlInput sdl(input);
  auto press = [&](SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    sdl.Handle(e);
    overlay.HandleEvent(e);  // the window hands events to the input first, then to its listeners
    engine.RunFrame(1.0 / 60);
  };
  press(SDL_SCANCODE_W);
  EXPECT_TRUE(input.GetKey(Key::W));
  press(SDL_SCANCODE_GRAVE);  // opens the console
  EXPECT_FALSE(input.GetKey(Key::W));
  press(SDL_SCANCODE_ESCAPE);  // closes it; the game must not see this Escape as a pause
  EXPECT_FALSE(input.GetKeyDown(Key::Escape));
  EXPECT_FALSE(overlay.IsOpen());
  press(SDL_SCANCODE_A);
  EXPECT_TRUE(input.GetKey(Key::A));
}

TEST_F(ConsoleOverlayTest, TypedLineRunsThroughTheEngineConsole) {
  CapturingSink sink(engine.GetLog());
  Key(SDL_SCANCODE_GRAVE);
  ASSERT_TRUE(overlay.IsOpen());
  Type("`");  // the toggle key's own text must not land in the line
  Type("timescale 0.5");
  EXPECT_EQ(overlay.Text(), "timescale 0.5");
  Key(SDL_SCANCODE_RETURN);

  EXPECT_FLOAT_EQ(engine.GetTime().TimeScale(), 0.5f);
  EXPECT_TRUE(HasLine("> timescale 0.5"));
  EXPECT_TRUE(HasLine("time scale 0.5"));
  EXPECT_TRUE(sink.Contains("> timescale 0.5"));
  EXPECT_EQ(overlay.Text(), "");
  EXPECT_TRUE(overlay.IsOpen());

  // Refused and unknown commands answer in the scroll-back too, and change nothing.
  Run("timescale -3");
  EXPECT_FLOAT_EQ(engine.GetTime().TimeScale(), 0.5f);
  EXPECT_TRUE(HasLine("X must be between 0 and 100"));
  std::size_t before = overlay.Lines().size();
  Run("nosuchcommand");
  ASSERT_EQ(overlay.Lines().size(), before + 2);  // the line echoed, then the console's complaint
  EXPECT_EQ(overlay.Lines()[before], "> nosuchcommand");
  EXPECT_FALSE(overlay.Lines().back().empty());
}

TEST_F(ConsoleOverlayTest, ClosedConsoleIgnoresTypingAndClosesOnEscapeOrBackquote) {
  Type("timescale 0.5");
  Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(overlay.Text(), "");
  EXPECT_TRUE(overlay.Lines().empty());
  EXPECT_FLOAT_EQ(engine.GetTime().TimeScale(), 1.0f);

  Key(SDL_SCANCODE_GRAVE);
  Key(SDL_SCANCODE_GRAVE, /*repeat=*/true);  // holding the key does not flicker it shut
  EXPECT_TRUE(overlay.IsOpen());
  Key(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(overlay.IsOpen());
  Key(SDL_SCANCODE_GRAVE);
  Key(SDL_SCANCODE_GRAVE);
  EXPECT_FALSE(overlay.IsOpen());
}

TEST_F(ConsoleOverlayTest, HistoryRecallAndBackspace) {
  Key(SDL_SCANCODE_GRAVE);
  Run("timescale 2");
  Run("timescale 3");
  Key(SDL_SCANCODE_UP);
  EXPECT_EQ(overlay.Text(), "timescale 3");
  Key(SDL_SCANCODE_UP);
  Key(SDL_SCANCODE_UP);  // stops at the oldest
  EXPECT_EQ(overlay.Text(), "timescale 2");
  Key(SDL_SCANCODE_DOWN);
  EXPECT_EQ(overlay.Text(), "timescale 3");
  Key(SDL_SCANCODE_DOWN);
  EXPECT_EQ(overlay.Text(), "");

  // Backspace removes whole characters, so a multi-byte one never leaves half a code point.
  Type("a\xC3\xA9");  // "aé"
  Key(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(overlay.Text(), "a");
  Key(SDL_SCANCODE_BACKSPACE);
  Key(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(overlay.Text(), "");
}

TEST_F(ConsoleOverlayTest, ScrollBackKeepsOnlyTheNewestLines) {
  Key(SDL_SCANCODE_GRAVE);
  for (int i = 1; i <= 10; ++i) Run("timescale " + std::to_string(i));  // 20 lines
  EXPECT_EQ(overlay.Lines().size(), ConsoleOverlay::kScrollBackLines);
  EXPECT_EQ(overlay.Lines().front(), "> timescale 5");
  EXPECT_EQ(overlay.Lines().back(), "time scale 10");
}

}  // namespace
}  // namespace rb
