// Button: raises its click event when the left mouse button or a finger is pressed and released over
// it, or when it has the focus and Enter or the gamepad's A is pressed.
//
//   button.OnClick().AddPersistentListener(...)   // in a scene builder: part of the scene
//   button.OnClick().AddListener(*this, ...)      // at run time; RemoveRuntimeListeners() clears these
#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace rb {

class Button : public Selectable {
  RB_BEHAVIOUR(Button)
 public:
  UiEvent<>& OnClick() { return onClick; }

  void OnPointerClick(const PointerEvent& e) override;
  void OnSubmit() override;

 private:
  void Press();

  UiEvent<> onClick;
};

}  // namespace rb
