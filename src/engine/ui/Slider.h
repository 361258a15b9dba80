// Slider: a value between a minimum and a maximum, dragged with the pointer or stepped with the keys.
// The value is always held inside the range (and whole when asked); the value-changed event fires only
// when the value really changes. The fill and the handle, when set, are placed to show the value.
#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace rb {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
  RB_BEHAVIOUR(Slider)
 public:
  Slider() = default;
  Slider(float minValue, float maxValue, float value) : minValue(minValue), maxValue(maxValue), value(value) {}

  float MinValue() const { return minValue; }
  float MaxValue() const { return maxValue; }
  void SetMinValue(float v);  // the value is held inside the new range (and its event fires if it moved)
  void SetMaxValue(float v);
  bool WholeNumbers() const { return wholeNumbers; }
  void SetWholeNumbers(bool v);
  float Value() const { return value; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float NormalizedValue() const;
  void SetNormalizedValue(float t);
  SliderDirection Direction() const { return direction; }
  void SetDirection(SliderDirection d);

  // The fill's anchors and the handle's anchors follow the value; the drag area is the handle's
  // parent, else the fill's parent, else the slider itself.
  void SetFillRect(LayoutRect* rect);
  void SetHandleRect(LayoutRect* rect);
  LayoutRect* FillRect() const { return fill.Get(); }
  LayoutRect* HandleRect() const { return handle.Get(); }

  UiEvent<float>& OnValueChanged() { return onValueChanged; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  bool OnMove(glm::ivec2 direction) override;
  void OnCreate() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void Set(float v, bool notify);
  float Clamp(float v) const;
  bool Horizontal() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  }
  bool Reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  }
  void UpdateFromPointer(const PointerEvent& e);
  void UpdateVisuals();

  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<LayoutRect> fill;
  Ref<LayoutRect> handle;
  UiEvent<float> onValueChanged;
};

}  // namespace rb
