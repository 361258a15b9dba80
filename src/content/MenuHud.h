// MenuHud: the widgets the menu and the levels' pause menus are made of, in one look: panels, captions
// with localization keys and buttons whose caption is a key.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/ui/LayoutRect.h"

namespace rb {

class Button;
class Dropdown;
class Engine;
class Image;
class SceneObject;
class TextLabel;

namespace menuhud {

inline constexpr glm::vec4 kBackground{0.09f, 0.11f, 0.16f, 1.0f};
inline constexpr glm::vec4 kPanel{0.16f, 0.19f, 0.26f, 0.96f};
inline constexpr glm::vec4 kPanelDark{0.05f, 0.06f, 0.09f, 0.92f};
inline constexpr glm::vec4 kButton{0.93f, 0.55f, 0.12f, 1.0f};  // the game's orange
inline constexpr glm::vec4 kButtonQuiet{0.85f, 0.87f, 0.92f, 1.0f};
inline constexpr glm::vec4 kDanger{0.86f, 0.24f, 0.2f, 1.0f};
inline constexpr glm::vec4 kInk{0.97f, 0.97f, 0.95f, 1.0f};
inline constexpr glm::vec4 kInkDark{0.08f, 0.08f, 0.1f, 1.0f};
inline constexpr glm::vec4 kGold{1.0f, 0.82f, 0.25f, 1.0f};
inline constexpr glm::vec4 kGood{0.35f, 0.78f, 0.4f, 1.0f};

// A rounded panel; a raycast target, so presses on its empty parts stop there.
Image& Panel(SceneObject& parent, std::string name, const RectSpec& rect, const glm::vec4& colour = kPanel);
// A caption whose text is the key's translation.
TextLabel& Caption(SceneObject& parent, std::string name, const RectSpec& rect, std::string key, float size = 36.0f,
                   const glm::vec4& colour = kInk);
// A caption showing a number or other text the game writes itself.
TextLabel& Value(SceneObject& parent, std::string name, const RectSpec& rect, std::string text, float size = 36.0f,
                 const glm::vec4& colour = kInk);
// A pill button with a keyed caption in its child "Text".
Button& KeyButton(SceneObject& parent, std::string name, const RectSpec& rect, std::string key,
                  const glm::vec4& colour = kButton, float textSize = 34.0f);
TextLabel& ButtonText(Button& button);
// The graphics quality dropdown ("GraphicsDropdown", one keyed option per quality level) and the
// "GraphicsSettings" object that drives it; the menu and every pause menu carry one.
Dropdown& GraphicsDropdown(Engine& engine, SceneObject& parent, const RectSpec& rect);

}  // namespace menuhud
}  // namespace rb
