/*
 * Pointer clicks and submits share one check of interactability before the click event fires.
 */
#include "engine/ui/Button.h"

namespace rb {

void Button::Press() {
  if (!IsInteractableNow()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(const PointerEvent& e) {
  if (e.IsPrimary()) Press();
}

void Button::OnSubmit() { Press(); }

}  // namespace rb
