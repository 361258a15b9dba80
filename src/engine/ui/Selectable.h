// Selectable: the common part of the UI's controls (Button, Slider, Dropdown): the interactable flag,
// the colour tints of the target graphic for each state, and keyboard and gamepad focus.
#pragma once

#include <glm/glm.hpp>
#include <set>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerHandler.h"

namespace rb {

class Graphic;
class LayoutRect;

struct ColorBlock {
  glm::vec4 normal{1.0f, 1.0f, 1.0f, 1.0f};
  glm::vec4 highlighted{0.96f, 0.96f, 0.96f, 1.0f};  // the mouse is over it
  glm::vec4 pressed{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 selected{0.96f, 0.96f, 0.96f, 1.0f};  // it has the keyboard focus
  glm::vec4 disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Behaviour, public PointerHandler {
 public:
  bool Interactable() const { return interactable; }
  void SetInteractable(bool value);
  const ColorBlock& Colors() const { return colors; }
  void SetColors(const ColorBlock& c);
  // The graphic that shows the tints; by default the Graphic on the same object.
  Graphic* TargetGraphic() const { return target.Get(); }
  void SetTargetGraphic(Graphic* graphic);
  // Whether arrow keys and the gamepad can move the focus onto it.
  bool Navigable() const { return navigable; }
  void SetNavigable(bool value) { navigable = value; }

  SelectionState State() const;
  bool IsPressed() const { return !pressedBy.empty(); }
  bool IsHovered() const { return hovered; }
  bool IsSelected() const { return selected; }
  // It has the focus from the keyboard or gamepad, which the UI draws as an outline and a slight growth.
  bool FocusShown() const { return selected && focusShown; }
  // Can take focus or a press now: live and interactable.
  bool IsInteractableNow() const { return interactable && IsActiveAndEnabled(); }
  LayoutRect* Rect() const;

  // Keyboard and gamepad, sent by the EventSystem to the selected control.
  // OnMove returns true when the control used the direction itself (a slider's left and right).
  virtual bool OnMove(glm::ivec2 direction);
  virtual void OnSubmit() {}
  virtual void OnCancel() {}
  // The EventSystem's side of focus; a focus taken by a press is kept but not shown.
  void SetSelectedState(bool value, bool showFocus = true);

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerExit(const PointerEvent& e) override;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void Describe(nlohmann::json& out) const override;

 protected:
  void UpdateVisual();

 private:
  bool interactable = true;
  bool navigable = true;
  ColorBlock colors;
  Ref<Graphic> target;
  bool targetChosen = false;
  std::set<int> pressedBy;  // pointer ids holding it down
  bool hovered = false;
  bool selected = false;
  bool focusShown = false;
};

}  // namespace rb
