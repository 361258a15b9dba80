#include "engine/app/ConsoleOverlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/TextLayout.h"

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

TEST_F(ConsoleOverlayTest, WhileOpenTheGameSeesNoKeysNorTheWheelAndWhatWasHeldIsReleased) {
  auto& input = engine.AddModule(std::make_shared<Input>());
  SdlInput sdl(input);
  auto send = [&](const SDL_Event& e) {
    sdl.Handle(e);
    overlay.HandleEvent(e);  // the window hands events to the input first, then to its listeners
    engine.RunFrame(1.0 / 60);
  };
  auto press = [&](SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    send(e);
  };
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.preciseY = 1.0f;
  press(SDL_SCANCODE_W);
  EXPECT_TRUE(input.GetKey(Key::W));
  press(SDL_SCANCODE_GRAVE);  // opens the console
  EXPECT_FALSE(input.GetKey(Key::W));
  send(wheel);  // pages the console back; the camera does not zoom
  EXPECT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.0f);
  EXPECT_EQ(overlay.ScrolledRows(), ConsoleOverlay::kWheelRows);
  press(SDL_SCANCODE_ESCAPE);  // closes it; the game must not see this Escape as a pause
  EXPECT_FALSE(input.GetKeyDown(Key::Escape));
  EXPECT_FALSE(overlay.IsOpen());
  press(SDL_SCANCODE_A);
  EXPECT_TRUE(input.GetKey(Key::A));
  send(wheel);
  EXPECT_GT(input.GetAxis("Mouse ScrollWheel"), 0.0f);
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
  const int runs = static_cast<int>(ConsoleOverlay::kScrollBackLines) / 2 + 4;  // two lines each: 8 too many
  for (int i = 1; i <= runs; ++i) Run("timescale " + std::to_string(i % 100));  // at most 100
  EXPECT_EQ(overlay.Lines().size(), ConsoleOverlay::kScrollBackLines);
  EXPECT_EQ(overlay.Lines().front(), "> timescale 5");
  EXPECT_EQ(overlay.Lines().back(), "time scale " + std::to_string(runs % 100));
}

// An answer longer than the panel (the command list) is read by paging back with PageUp or the wheel;
// PageDown comes back, scrolling stops at either end, and the next command shows its answer at once.
TEST_F(ConsoleOverlayTest, PageUpAndTheWheelScrollBackThroughAnAnswerTallerThanThePanel) {
  GlyphAtlas atlas;
  std::string error;
  ASSERT_TRUE(atlas.LoadFile(GlyphAtlas::DefaultFont(), error)) << error;
  for (const char* name : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"})
    engine.GetConsole().Register(name, {}, std::string(name) + " command", [](const ConsoleArgs&) {
      return ConsoleResult{true, ""};
    });
  Key(SDL_SCANCODE_GRAVE);
  Run("help");
  constexpr std::size_t kRows = 5;  // a small panel: the prompt and four answer rows
  auto rows = [&] { return overlay.VisibleRows(atlas, 2000.0f, kRows); };
  auto top = [&] { return rows().front(); };
  const std::u32string newest = top();
  EXPECT_EQ(rows().back(), U"> _");
  ASSERT_EQ(overlay.Lines().front(), "> help");  // every line of the list is kept

  Key(SDL_SCANCODE_PAGEUP);
  std::vector<std::u32string> paged = rows();
  EXPECT_EQ(paged[paged.size() - 2], ConsoleOverlay::kNewerBelow) << "it says there is more below";
  EXPECT_NE(top(), newest);
  for (int i = 0; i < 40; ++i) Key(SDL_SCANCODE_PAGEUP);
  EXPECT_EQ(top(), U"> help") << "paged back to the start, and no further";
  for (int i = 0; i < 40; ++i) Key(SDL_SCANCODE_PAGEDOWN);
  EXPECT_EQ(top(), newest);
  EXPECT_EQ(overlay.ScrolledRows(), 0u);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  overlay.HandleEvent(wheel);
  EXPECT_EQ(overlay.ScrolledRows(), ConsoleOverlay::kWheelRows);
  rows();
  Run("timescale 1");
  EXPECT_EQ(overlay.ScrolledRows(), 0u);
  EXPECT_EQ(rows()[kRows - 2], U"time scale 1");
}

// A line longer than the panel is wide wraps into rows that fit, words kept whole; the prompt stays the
// bottom row and the oldest rows are the ones cut when the panel is full.
TEST_F(ConsoleOverlayTest, LongLinesWrapIntoRowsThatFitThePanel) {
  GlyphAtlas atlas;
  std::string error;
  ASSERT_TRUE(atlas.LoadFile(GlyphAtlas::DefaultFont(), error)) << error;
  auto widthOf = [&](const std::u32string& row) {
    TextStyle style;
    style.size = 16.0f;
    style.wrap = false;
    return LayoutText(atlas, row, {0, 0, 1e9f, 0}, style).size.x;
  };
  auto joined = [](const std::vector<std::u32string>& rows) {
    std::u32string all;
    for (const auto& r : rows) all += (all.empty() ? U"" : U" ") + r;
    return all;
  };
  Key(SDL_SCANCODE_GRAVE);
  std::string words;
  for (int i = 0; i < 30; ++i) words += " слово" + std::to_string(i);
  auto typeLong = [&](const std::string& s) {  // a text event holds a few words at most, as typing sends
    for (std::size_t at = 0; at < s.size();) {
      std::size_t next = s.find(' ', at + 1);
      if (next == std::string::npos) next = s.size();
      Type(s.substr(at, next - at));
      at = next;
    }
  };
  typeLong("nosuchcommand" + words);
  Key(SDL_SCANCODE_RETURN);
  constexpr float kWidth = 300.0f;
  std::vector<std::u32string> rows = overlay.VisibleRows(atlas, kWidth, 100);
  ASSERT_GT(rows.size(), 3u);  // the echoed line alone needs several rows at this width
  for (const auto& row : rows) EXPECT_LE(widthOf(row), kWidth);
  EXPECT_EQ(rows.back(), U"> _");
  EXPECT_NE(joined(rows).find(DecodeUtf8("> nosuchcommand" + words)), std::u32string::npos);

  // A typed line wraps too, and the rows that do not fit are the oldest.
  typeLong("timescale" + words);
  std::vector<std::u32string> three = overlay.VisibleRows(atlas, kWidth, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three.back().back(), U'_');
  EXPECT_NE(DecodeUtf8("> timescale" + words + "_").find(joined(three)), std::u32string::npos);
}

}  // namespace
}  // namespace rb
