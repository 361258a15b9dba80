/*
 * Assembles widgets out of scene objects and components, each helper building on the simpler ones:
 * CreateUiObject places a rectangle, CreateImage and CreateText add a graphic to it, and the
 * button, slider and dropdown combine those. Children are made first and then handed to the main
 * component, which needs them to exist. Callers get that component by reference and adjust the
 * rest through it or its object.
 */
#include "engine/ui/UiBuild.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

namespace rb {

SceneObject& CreateCanvas(Scene& scene, std::string name, int sortOrder) {
  SceneObject& o = scene.CreateObject(std::move(name));
  o.AddComponent<LayoutRect>();
  o.AddComponent<Canvas>(sortOrder);
  return o;
}

SceneObject& CreateUiObject(SceneObject& parent, std::string name, const RectSpec& rect) {
  SceneObject& o = parent.GetScene().CreateObject(std::move(name), &parent);
  o.AddComponent<LayoutRect>(rect).Apply();
  return o;
}

Image& CreateImage(SceneObject& parent, std::string name, const RectSpec& rect, const glm::vec4& color) {
  return CreateUiObject(parent, std::move(name), rect).AddComponent<Image>(color);
}

TextLabel& CreateText(SceneObject& parent, std::string name, const RectSpec& rect, std::string text, float fontSize) {
  SceneObject& o = CreateUiObject(parent, std::move(name), rect);
  TextLabel& t = o.AddComponent<TextLabel>(std::move(text), fontSize);
  t.SetRaycastTarget(false);  // a caption never stops a press meant for what it labels
  return t;
}

Button& CreateButton(SceneObject& parent, std::string name, const RectSpec& rect, std::string text,
                     const glm::vec4& color) {
  Image& image = CreateImage(parent, std::move(name), rect, color);
  Button& b = image.Object().AddComponent<Button>();
  // The image is used again after another component joined its object, here and for the label
  // below, so adding components must not move those already there.
  b.SetTargetGraphic(&image);
  TextLabel& label = CreateText(image.Object(), "Text", RectSpec::Stretch(), std::move(text));
  // Near-black, to read on the default white button. A caller passing a dark color has to recolor
  // the "Text" child too.
  label.SetColor({0.1f, 0.1f, 0.1f, 1.0f});
  return b;
}

Slider& CreateSlider(SceneObject& parent, std::string name, const RectSpec& rect, float minValue, float maxValue,
                     float value) {
  SceneObject& o = CreateUiObject(parent, std::move(name), rect);
  CreateImage(o, "Background", RectSpec::Stretch(), {0.3f, 0.3f, 0.3f, 1.0f});
  SceneObject& fillArea = CreateUiObject(o, "Fill Area", RectSpec::Stretch());
  Image& fill = CreateImage(fillArea, "Fill", RectSpec::Stretch(), {0.9f, 0.9f, 0.9f, 1.0f});
  // The fill covers part of the background; taking no raycasts, it leaves a press there to what
  // lies beneath.
  fill.SetRaycastTarget(false);
  SceneObject& handleArea = CreateUiObject(o, "Handle Slide Area", RectSpec::Stretch());
  // 40 units wide, and anchored from the bottom to the top of its area, so the handle's height
  // follows the slider's.
  RectSpec handleRect{{0.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {40.0f, 0.0f}};
  Image& handle = CreateImage(handleArea, "Handle", handleRect);
  Slider& s = o.AddComponent<Slider>(minValue, maxValue, value);
  s.SetTargetGraphic(&handle);
  s.SetFillRect(fill.Rect());
  s.SetHandleRect(handle.Rect());
  return s;
}

Dropdown& CreateDropdown(SceneObject& parent, std::string name, const RectSpec& rect,
                         const std::vector<std::string>& options) {
  Image& image = CreateImage(parent, std::move(name), rect);
  Dropdown& d = image.Object().AddComponent<Dropdown>();
  d.SetTargetGraphic(&image);
  // The caption leaves the right end to the caret the renderer draws there.
  float caret = std::max(rect.size.y, 40.0f);
  // The caption starts 8 units in and stops where the caret begins. For a dropdown 200 wide and 60
  // high the caret takes 60, so the width is 200 - 68 = 132 and the text spans 8 to 140. A height
  // below 40, or a rect with no height of its own, still reserves 40.
  RectSpec captionRect{{0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.5f}, {8.0f, 0.0f}, {-(8.0f + caret), -16.0f}};
  TextLabel& label = CreateText(image.Object(), "Label", captionRect, "");
  label.SetColor({0.1f, 0.1f, 0.1f, 1.0f});
  label.SetAlignment(TextAlign::MiddleLeft);
  d.AddOptions(options);
  d.SetCaptionText(&label);
  return d;
}

}  // namespace rb
