// ConsoleOverlay: the in-window developer console. The backquote key opens it over the top third of
// the screen; typed lines run through the engine's console (the same commands as scenario steps) and
// the answers scroll above the prompt. PageUp and PageDown (or the mouse wheel) page back through what
// no longer fits. Event handling needs no window, so tests feed SDL_Events by hand.
#pragma once

#include <glm/glm.hpp>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "engine/render/ScreenRect.h"

union SDL_Event;

namespace rb {

class Engine;
class GlyphAtlas;
class Renderer;
class UiPainter;
class Window;

class ConsoleOverlay {
 public:
  static constexpr std::size_t kScrollBackLines = 256;
  static constexpr std::size_t kWheelRows = 3;  // rows one notch of the wheel scrolls
  static constexpr std::size_t kHistoryLines = 64;

  explicit ConsoleOverlay(Engine& engine) : engine(engine) {}

  void HandleEvent(const SDL_Event& e);
  void Draw(UiPainter& painter, glm::ivec2 screen) const;
  static ScreenRect Panel(glm::ivec2 screen);  // where it draws while open: the top third

  bool IsOpen() const { return open; }
  void SetOpen(bool value);
  const std::deque<std::string>& Lines() const { return lines; }
  const std::string& Text() const { return text; }  // the line being typed
  // What the panel shows, top to bottom, at most `maxRows`: the newest answers, then the prompt, each
  // broken into rows no wider than `width` pixels, so a long line wraps instead of running off the screen.
  // Scrolled back, the answers end `ScrolledRows()` rows earlier and a row above the prompt says so.
  std::vector<std::u32string> VisibleRows(GlyphAtlas& atlas, float width, std::size_t maxRows) const;
  std::size_t ScrolledRows() const { return scrolled; }
  static constexpr const char32_t* kNewerBelow = U"… PageDown: newer lines";

 private:
  void HandleKey(const SDL_Event& e);
  void Submit();
  void Recall(int step);
  void AddLine(std::string line);
  void Scroll(long rows);  // back (up) when positive

  Engine& engine;
  bool open = false;
  std::string text;
  std::deque<std::string> lines;
  std::vector<std::string> history;
  std::size_t historyPos = 0;  // == history.size() while editing a fresh line
  // Rows of answers hidden below the panel; the drawing keeps it within what there is to see.
  mutable std::size_t scrolled = 0;
  mutable std::size_t pageRows = 8;  // answer rows the panel showed last, what a page turn moves
};

// Hooks a console overlay into the window's events and the renderer's overlays; it lives as long as they do.
void InstallConsoleOverlay(Engine& engine, Window& window, Renderer& renderer);

}  // namespace rb
