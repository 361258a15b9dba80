#include "content/MenuHud.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"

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
  float luma = 0.2126f * colour.r + 0.7152f * colour.g + 0.0722f * colour.b;
  text.SetColor(luma > 0.5f ? kInkDark : kInk);
  text.SetKey(std::move(key));
  return button;
}

TextLabel& ButtonText(Button& button) { return *button.Object().FindChild("Text")->GetComponent<TextLabel>(); }

}  // namespace rb::menuhud
