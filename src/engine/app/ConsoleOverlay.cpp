#include "engine/app/ConsoleOverlay.h"

#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/app/Window.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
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
    default:
      break;
  }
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

void ConsoleOverlay::Draw(UiPainter& painter, glm::ivec2 screen) const {
  if (!open) return;
  ScreenRect panel{0.0f, 0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y) / 3.0f};
  painter.DrawRect(panel, kPanelColour);
  painter.PushClip(panel);
  TextStyle style;
  style.size = kTextSize;
  style.colour = kTextColour;
  style.wrap = false;
  float width = panel.width - 2.0f * kMargin;
  float y = panel.height - kMargin - kLineHeight;
  TextStyle prompt = style;
  prompt.colour = kPromptColour;
  painter.DrawText("> " + text + "_", ScreenRect{kMargin, y, width, kLineHeight}, prompt);
  // Newest answers sit just above the prompt; older ones scroll off the top.
  for (auto it = lines.rbegin(); it != lines.rend() && y > 0.0f; ++it) {
    y -= kLineHeight;
    painter.DrawText(*it, ScreenRect{kMargin, y, width, kLineHeight}, style);
  }
  painter.PopClip();
}

void InstallConsoleOverlay(Engine& engine, Window& window, Renderer& renderer) {
  auto overlay = std::make_shared<ConsoleOverlay>(engine);
  window.AddEventListener([overlay](const SDL_Event& e) { overlay->HandleEvent(e); });
  renderer.AddOverlay([overlay](UiPainter& painter, glm::ivec2 screen) { overlay->Draw(painter, screen); });
}

}  // namespace rb
