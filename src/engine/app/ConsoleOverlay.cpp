#include "engine/app/ConsoleOverlay.h"

#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "engine/app/Window.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextLayout.h"
#include "engine/render/UiPainter.h"

namespace rb {

namespace {

constexpr float kTextSize = 16.0f;
constexpr float kLineHeight = 20.0f;
constexpr float kMargin = 8.0f;
const glm::vec4 kPanelColour{0.02f, 0.02f, 0.04f, 0.78f};
const glm::vec4 kTextColour{0.85f, 0.88f, 0.85f, 1.0f};
const glm::vec4 kPromptColour{1.0f, 0.95f, 0.6f, 1.0f};

// Text input goes through SDL's video part; tests drive the overlay without it.
void SetTextInput(bool on) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

// Removes the last UTF-8 code point, not just its last byte.
void PopCodePoint(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
}

}  // namespace

void ConsoleOverlay::SetOpen(bool value) {
  if (open == value) return;
  open = value;
  SetTextInput(open);
  if (Input* input = engine.Service<Input>()) input->SetKeyboardSuppressed(open);
}

void ConsoleOverlay::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      HandleKey(e);
      break;
    case SDL_TEXTINPUT: {
      if (!open) break;
      // The backquote that toggles the console also arrives as text: it is never part of a command.
      std::string_view typed(e.text.text);
      for (char c : typed)
        if (c != '`') text.push_back(c);
      break;
    }
    case SDL_MOUSEWHEEL:
      if (open && e.wheel.y != 0) Scroll(static_cast<long>(e.wheel.y) * static_cast<long>(kWheelRows));
      break;
    default:
      break;
  }
}

void ConsoleOverlay::Scroll(long rows) {
  const long next = static_cast<long>(scrolled) + rows;
  scrolled = next > 0 ? static_cast<std::size_t>(next) : 0;
}

void ConsoleOverlay::HandleKey(const SDL_Event& e) {
  SDL_Scancode code = e.key.keysym.scancode;
  if (code == SDL_SCANCODE_GRAVE) {
    if (!e.key.repeat) SetOpen(!open);
    return;
  }
  if (!open) return;
  switch (code) {
    case SDL_SCANCODE_ESCAPE:
      SetOpen(false);
      break;
    case SDL_SCANCODE_BACKSPACE:
      PopCodePoint(text);
      break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      Submit();
      break;
    case SDL_SCANCODE_UP:
      Recall(-1);
      break;
    case SDL_SCANCODE_DOWN:
      Recall(1);
      break;
    case SDL_SCANCODE_PAGEUP:
      Scroll(static_cast<long>(std::max<std::size_t>(1, pageRows)));
      break;
    case SDL_SCANCODE_PAGEDOWN:
      Scroll(-static_cast<long>(std::max<std::size_t>(1, pageRows)));
      break;
    default:
      break;
  }
}

void ConsoleOverlay::Submit() {
  std::string line = text;
  text.clear();
  if (line.find_first_not_of(' ') == std::string::npos) {
    historyPos = history.size();
    return;
  }
  if (history.empty() || history.back() != line) history.push_back(line);
  if (history.size() > kHistoryLines) history.erase(history.begin());
  historyPos = history.size();

  scrolled = 0;  // an answer is read where it arrives
  engine.GetLog().Info("> " + line);
  AddLine("> " + line);
  ConsoleResult result = engine.GetConsole().Execute(line);
  std::string_view answer = result.text;
  while (!answer.empty()) {
    std::size_t end = answer.find('\n');
    AddLine(std::string(answer.substr(0, end)));
    if (end == std::string_view::npos) break;
    answer.remove_prefix(end + 1);
  }
}

void ConsoleOverlay::Recall(int step) {
  if (history.empty()) return;
  if (step < 0) {
    if (historyPos > 0) --historyPos;
  } else if (historyPos < history.size()) {
    ++historyPos;
  }
  text = historyPos < history.size() ? history[historyPos] : std::string();
}

void ConsoleOverlay::AddLine(std::string line) {
  lines.push_back(std::move(line));
  while (lines.size() > kScrollBackLines) lines.pop_front();
}

std::vector<std::u32string> ConsoleOverlay::VisibleRows(GlyphAtlas& atlas, float width, std::size_t maxRows) const {
  // Built from the bottom up: the prompt's rows, then the answers, newest first, until the panel is full.
  std::vector<std::u32string> rows = WrapText(atlas, DecodeUtf8("> " + text + "_"), kTextSize, width);
  std::reverse(rows.begin(), rows.end());
  const std::size_t promptRows = rows.size();
  const std::size_t room = maxRows > promptRows ? maxRows - promptRows : 0;  // answer rows, not scrolled
  std::vector<std::u32string> answers;  // newest first, as far up as scrolling and the panel need
  for (auto it = lines.rbegin(); it != lines.rend() && answers.size() < scrolled + room; ++it) {
    std::vector<std::u32string> wrapped = WrapText(atlas, DecodeUtf8(*it), kTextSize, width);
    for (auto row = wrapped.rbegin(); row != wrapped.rend(); ++row) answers.push_back(std::move(*row));
  }
  // Scrolled back, the row above the prompt says there is more below, and the answers start `scrolled`
  // rows up; never further back than the oldest answer at the top of the panel.
  if (answers.size() <= room) {
    scrolled = 0;
  } else {
    scrolled = std::min(scrolled, answers.size() - (room > 0 ? room - 1 : 0));
  }
  if (scrolled > 0 && room > 0) rows.push_back(kNewerBelow);
  for (std::size_t i = scrolled; i < answers.size() && rows.size() < maxRows; ++i)
    rows.push_back(std::move(answers[i]));
  if (rows.size() > maxRows) rows.resize(maxRows);  // a prompt taller than the panel keeps its end
  pageRows = rows.size() > promptRows ? rows.size() - promptRows : 1;
  std::reverse(rows.begin(), rows.end());
  return rows;
}

ScreenRect ConsoleOverlay::Panel(glm::ivec2 screen) {
  return {0.0f, 0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y) / 3.0f};
}

void ConsoleOverlay::Draw(UiPainter& painter, glm::ivec2 screen) const {
  if (!open) return;
  const ScreenRect panel = Panel(screen);
  painter.DrawRect(panel, kPanelColour);
  painter.PushClip(panel);
  TextStyle style;
  style.size = kTextSize;
  style.colour = kTextColour;
  style.wrap = false;
  float width = panel.width - 2.0f * kMargin;
  auto fit = static_cast<std::size_t>(std::max(1.0f, std::floor((panel.height - 2.0f * kMargin) / kLineHeight)));
  std::vector<std::u32string> rows = VisibleRows(painter.Atlas(), width, fit);
  // The prompt's rows are the last ones; they keep their own colour.
  std::size_t promptRows = WrapText(painter.Atlas(), DecodeUtf8("> " + text + "_"), kTextSize, width).size();
  float y = panel.height - kMargin - kLineHeight * static_cast<float>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i, y += kLineHeight) {
    TextStyle s = style;
    if (i + promptRows >= rows.size()) s.colour = kPromptColour;
    painter.DrawText(rows[i], ScreenRect{kMargin, y, width, kLineHeight}, s);
  }
  painter.PopClip();
}

void InstallConsoleOverlay(Engine& engine, Window& window, Renderer& renderer) {
  auto overlay = std::make_shared<ConsoleOverlay>(engine);
  window.AddEventListener([overlay](const SDL_Event& e) { overlay->HandleEvent(e); });
  renderer.AddOverlay([overlay, &renderer](UiPainter& painter, glm::ivec2 screen) {
    overlay->Draw(painter, screen);
    if (overlay->IsOpen()) renderer.KeepStatsOff(ConsoleOverlay::Panel(screen));  // the statistics go elsewhere
  });
}

}  // namespace rb
