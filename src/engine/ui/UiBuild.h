// Helpers for scene builders: a canvas and the common widgets, built from the components in this folder
// with sensible children. Each returns the main component; its object is component.Object().
//
//   SceneObject& hud = CreateCanvas(scene, "HUD");
//   Button& pause = CreateButton(hud, "PauseButton", RectSpec::At({1, 1}, {-40, -40}, {120, 120}), "II");
//   pause.OnClick().AddPersistentListener([&menu] { menu.Toggle(); });
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/ui/LayoutRect.h"

namespace rb {

class Scene;
class SceneObject;
class Image;
class TextLabel;
class Button;
class Slider;
class Dropdown;

// A root object with a Canvas and its screen-covering LayoutRect.
SceneObject& CreateCanvas(Scene& scene, std::string name, int sortOrder = 0);
// A child object with a LayoutRect, already placed.
SceneObject& CreateUiObject(SceneObject& parent, std::string name, const RectSpec& rect = {});
Image& CreateImage(SceneObject& parent, std::string name, const RectSpec& rect,
                   const glm::vec4& color = glm::vec4(1.0f));
TextLabel& CreateText(SceneObject& parent, std::string name, const RectSpec& rect, std::string text,
                      float fontSize = 32.0f);
// An Image and a Button, with a child "Text" label filling it.
Button& CreateButton(SceneObject& parent, std::string name, const RectSpec& rect, std::string text,
                     const glm::vec4& color = glm::vec4(1.0f));
// Children "Background", "Fill Area"/"Fill" and "Handle Slide Area"/"Handle", left to right.
Slider& CreateSlider(SceneObject& parent, std::string name, const RectSpec& rect, float minValue, float maxValue,
                     float value);
// An Image and a Dropdown with a child "Label" showing the chosen option.
Dropdown& CreateDropdown(SceneObject& parent, std::string name, const RectSpec& rect,
                         const std::vector<std::string>& options);

}  // namespace rb
