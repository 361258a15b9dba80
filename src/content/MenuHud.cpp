/*
 * Builds the widgets shared by the menu and the pause menus on top of the engine's Create
 * functions, adding the common sprites, colours and localization keys. Captions and key buttons
 * are created with empty text and then given a key, while Value keeps the text it is handed.
 * GraphicsDropdown also creates the scene object that drives its dropdown.
 */
#include "content/MenuHud.h"

#include <cctype>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"
#include "menus/GraphicsSettings.h"

namespace rb::menuhud {

Image& Panel(SceneObject& parent, std::string name, const RectSpec& rect, const glm::vec4& colour) {
  Image& image = CreateImage(parent, std::move(name), rect, colour);
  image.SetSprite("rounded:20");
  return image;
}

TextLabel& Caption(SceneObject& parent, std::string name, const RectSpec& rect, std::string key, float size,
                   const glm::vec4& colour) {
  TextLabel& label = CreateText(parent, std::move(name), rect, "", size);
  label.SetColor(colour);
  label.SetKey(std::move(key));
  return label;
}

TextLabel& Value(SceneObject& parent, std::string name, const RectSpec& rect, std::string text, float size,
                 const glm::vec4& colour) {
  TextLabel& label = CreateText(parent, std::move(name), rect, std::move(text), size);
  label.SetColor(colour);
  return label;
}

Button& KeyButton(SceneObject& parent, std::string name, const RectSpec& rect, std::string key, const glm::vec4& colour,
                  float textSize) {
  Button& button = CreateButton(parent, std::move(name), rect, "", colour);
  if (Image* image = button.Object().GetComponent<Image>()) image->SetSprite("pill");
  TextLabel& text = ButtonText(button);
  text.SetFontSize(textSize);
  // The caption's ink follows the button's brightness, weighted towards green as the eye is:
  // kButton comes to about 0.60 and gets dark ink, kDanger to about 0.37 and gets light ink.
  float luma = 0.2126f * colour.r + 0.7152f * colour.g + 0.0722f * colour.b;
  text.SetColor(luma > 0.5f ? kInkDark : kInk);
  text.SetKey(std::move(key));
  return button;
}

// Requires a button that still has its child "Text" with a TextLabel; neither lookup is checked.
TextLabel& ButtonText(Button& button) { return *button.Object().FindChild("Text")->GetComponent<TextLabel>(); }

Dropdown& GraphicsDropdown(Engine& engine, SceneObject& parent, const RectSpec& rect) {
  std::vector<DropdownOption> qualities;
  const QualitySettings* quality = engine.Service<QualitySettings>();
  for (const QualityLevel& level : quality ? quality->Levels() : QualitySettings::BuiltinLevels()) {
    std::string key = "quality." + level.name;
    // A level named "High" would get the key "quality.high". The cast to unsigned char is needed
    // because tolower is undefined for negative values.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    qualities.push_back({level.name, key});
  }
  Dropdown& dropdown = CreateDropdown(parent, "GraphicsDropdown", rect, {});
  dropdown.SetOptions(std::move(qualities));
  if (Image* image = dropdown.Object().GetComponent<Image>()) {
    image->SetColor(kButtonQuiet);
    image->SetSprite("rounded:14");
  }
  // The driver is an object of its own in the scene, not a child of the panel that holds the
  // dropdown.
  auto& graphics = parent.GetScene().CreateObject("GraphicsSettings").AddComponent<GraphicsSettings>();
  graphics.graphicsDropdown = &dropdown;
  return dropdown;
}

}  // namespace rb::menuhud
