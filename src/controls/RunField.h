// RunField: the run area of the touch controls. It knows whether a finger that pressed on it is inside
// its rectangle right now and shows its outline while that is so. Its element must also carry a
// LayoutRect and an Outline.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerHandler.h"

namespace rb {

class LayoutRect;
class Outline;

class RunField : public Behaviour, public PointerHandler {
  RB_BEHAVIOUR(RunField)
 public:
  // --- Fields (tags: see Behaviour.h) ---
  bool InRunField() const { return inRunField; }

 private:
  bool inRunField = false;  // a pointer that pressed here is inside the rectangle

 public:
  Ref<LayoutRect> fieldRectTransform;  // creation: the element's own rectangle
  Ref<Outline> runFieldOutline;        // creation: the element's own outline, on exactly while inside

  void OnCreate() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void Describe(nlohmann::json& out) const override;

 private:
  void SetInside(bool inside);
};

}  // namespace rb
