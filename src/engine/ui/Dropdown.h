// Dropdown: a choice among options. Clicking it (or Enter on it) opens a list on its own canvas above
// everything, with a blocker over the rest of the screen that takes the pointer: a click outside the
// list closes it and reaches nothing beneath. Choosing an entry sets the value and closes the list.
// The list's entries are named "Item <index>: <text>" so scenarios can click them.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace rb {

class TextLabel;
class SceneObject;

struct DropdownOption {
  std::string text;
  std::string key;  // a localization key; when set the shown text comes from the TextLocalizer
};

class Dropdown : public Selectable {
  RB_BEHAVIOUR(Dropdown)
 public:
  static constexpr int kListSortOrder = 30000;

  const std::vector<DropdownOption>& Options() const { return options; }
  void SetOptions(std::vector<DropdownOption> list);
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();

  int Value() const { return value; }
  void SetValue(int v) { Set(v, true); }  // held within the options; the event fires only on a change
  void SetValueWithoutNotify(int v) { Set(v, false); }
  UiEvent<int>& OnValueChanged() { return onValueChanged; }

  // The label that shows the chosen option.
  void SetCaptionText(TextLabel* label);
  TextLabel* CaptionText() const { return caption.Get(); }
  // Entry height in canvas units; 0 uses the dropdown's own height.
  void SetItemHeight(float h) { itemHeight = h; }

  void Show();
  void Hide();
  bool IsExpanded() const { return static_cast<bool>(list); }
  SceneObject* ListObject() const { return list.Get(); }

  void OnPointerClick(const PointerEvent& e) override;
  void OnSubmit() override;
  void OnCancel() override { Hide(); }
  void OnCreate() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void Set(int v, bool notify);
  void RefreshCaption();
  std::string ShownText(const DropdownOption& o) const;

  std::vector<DropdownOption> options;
  int value = 0;
  Ref<TextLabel> caption;
  float itemHeight = 0.0f;
  Ref<SceneObject> list;
  UiEvent<int> onValueChanged;
};

}  // namespace rb
