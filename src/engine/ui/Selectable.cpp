/*
 * Keeps the press, hover and focus flags of a control and shows them as a tint on its target
 * graphic. Pointer hooks, focus changes and setters alter the flags and then call UpdateVisual,
 * which asks State() for the one state that counts. A new flag that affects the look must follow
 * the same path.
 */
#include "engine/ui/Selectable.h"

#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutRect.h"

namespace rb {

void Selectable::SetInteractable(bool value) {
  if (interactable == value) return;
  interactable = value;
  // Forgets held pointers, so the control is not shown pressed when made interactable again; their
  // later release then finds nothing to erase.
  if (!value) pressedBy.clear();
  UpdateVisual();
}

void Selectable::SetColors(const ColorBlock& c) {
  colors = c;
  UpdateVisual();
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
  // The old graphic goes back to white, or it would keep the last tint for good.
  if (Graphic* old = target.Get(); old && old != graphic) old->SetTint(glm::vec4(1.0f));
  target = graphic;
  // Set for null too, so OnCreate does not replace a deliberate choice with the object's own
  // Graphic.
  targetChosen = true;
  UpdateVisual();
}

LayoutRect* Selectable::Rect() const { return Object().GetComponent<LayoutRect>(); }

// The order of the tests is the priority: a control both hovered and focused shows as Highlighted.
SelectionState Selectable::State() const {
  if (!interactable) return SelectionState::Disabled;
  if (!pressedBy.empty()) return SelectionState::Pressed;
  if (hovered) return SelectionState::Highlighted;
  if (selected && focusShown) return SelectionState::Selected;
  return SelectionState::Normal;
}

void Selectable::UpdateVisual() {
  Graphic* g = target.Get();
  if (!g) return;
  switch (State()) {
    case SelectionState::Normal:
      g->SetTint(colors.normal);
      break;
    case SelectionState::Highlighted:
      g->SetTint(colors.highlighted);
      break;
    case SelectionState::Pressed:
      g->SetTint(colors.pressed);
      break;
    case SelectionState::Selected:
      g->SetTint(colors.selected);
      break;
    case SelectionState::Disabled:
      g->SetTint(colors.disabled);
      break;
  }
}

bool Selectable::OnMove(glm::ivec2) { return false; }

void Selectable::SetSelectedState(bool value, bool showFocus) {
  selected = value;
  focusShown = value && showFocus;
  UpdateVisual();
}

void Selectable::OnPointerDown(const PointerEvent& e) {
  if (!interactable || !e.IsPrimary()) return;
  pressedBy.insert(e.pointerId);
  UpdateVisual();
}

void Selectable::OnPointerUp(const PointerEvent& e) {
  // With two fingers down, the control stays pressed until both are lifted.
  if (pressedBy.erase(e.pointerId) > 0) UpdateVisual();
}

void Selectable::OnPointerEnter(const PointerEvent&) {
  hovered = true;
  UpdateVisual();
}

void Selectable::OnPointerExit(const PointerEvent&) {
  hovered = false;
  UpdateVisual();
}

void Selectable::OnCreate() {
  if (!targetChosen) target = Object().GetComponent<Graphic>();
  UpdateVisual();
}

void Selectable::OnEnable() { UpdateVisual(); }

void Selectable::OnDisable() {
  // A hidden control must not come back stuck pressed or lit.
  pressedBy.clear();
  hovered = false;
  selected = false;
  focusShown = false;
  // Sets the normal tint directly, since State() would still return Disabled for a control that is
  // not interactable.
  if (Graphic* g = target.Get()) g->SetTint(colors.normal);
}

void Selectable::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["interactable"] = interactable;
}

}  // namespace rb
