/*
 * Keeps a list of options with one chosen index, and builds the open list on demand as a scene
 * object with its own canvas, a blocker behind it and a button per option. Picking an item,
 * clicking the blocker, going back, replacing the options or disabling the dropdown all end in
 * Hide, which drops the list and hands the focus back. Changes of options or value also refresh
 * the caption.
 */
#include "engine/ui/Dropdown.h"

#include <fmt/format.h>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/TextLocalizer.h"
#include "engine/ui/UiBuild.h"

namespace rb {

namespace {

// Covers the screen behind an open list: a click on it closes the list and goes no further.
class DropdownBlocker : public Behaviour, public PointerHandler {
  RB_BEHAVIOUR(DropdownBlocker)
 public:
  explicit DropdownBlocker(Dropdown& owner) : owner(&owner) {}
  void OnPointerClick(const PointerEvent&) override {
    if (Dropdown* d = owner.Get()) d->Hide();
  }

 private:
  Ref<Dropdown> owner;
};

constexpr glm::vec4 kListColor{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kChosenColor{0.8f, 0.88f, 1.0f, 1.0f};

}  // namespace

void Dropdown::SetOptions(std::vector<DropdownOption> list) {
  // The buttons of an open list carry indices into the old options, so it has to go before they
  // are replaced.
  Hide();
  options = std::move(list);
  // Value 4 with three new options becomes 2. No change event is raised for this.
  value = options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
  RefreshCaption();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  std::vector<DropdownOption> list = options;
  for (const std::string& t : texts) list.push_back({t, {}});
  SetOptions(std::move(list));
}

void Dropdown::ClearOptions() { SetOptions({}); }

// Clamps before comparing: with three options and value 2, a call with 9 is no change and raises
// no event. Listeners run last, so they see the new value and caption.
void Dropdown::Set(int v, bool notify) {
  v = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  if (v == value) {
    RefreshCaption();
    return;
  }
  value = v;
  RefreshCaption();
  if (notify) onValueChanged.Invoke(value);
}

void Dropdown::SetCaptionText(TextLabel* label) {
  caption = label;
  RefreshCaption();
}

// Falls back to the plain text when the option has no key, no localizer is present or the key has
// no translation.
std::string Dropdown::ShownText(const DropdownOption& o) const {
  std::string text;
  if (!o.key.empty())
    if (const TextLocalizer* l = GetEngine().Service<TextLocalizer>(); l && l->Translate(o.key, text)) return text;
  return o.text;
}

void Dropdown::RefreshCaption() {
  TextLabel* label = caption.Get();
  // With no options the caption keeps its last text.
  if (!label || value < 0 || value >= static_cast<int>(options.size())) return;
  const DropdownOption& o = options[static_cast<std::size_t>(value)];
  if (!o.key.empty()) {
    label->SetText(o.text);  // the fallback until the localizer answers
    label->SetKey(o.key);
  } else {
    label->SetText(o.text);
  }
}

void Dropdown::Show() {
  if (IsExpanded() || options.empty() || !IsInteractableNow()) return;
  LayoutRect* own = Rect();
  Canvas* ownCanvas = own ? own->RootCanvas() : nullptr;
  if (!ownCanvas) return;
  Scene& scene = GetScene();
  SceneObject& root = scene.CreateObject("Dropdown List");
  root.AddComponent<LayoutRect>();
  Canvas& canvas = root.AddComponent<Canvas>(kListSortOrder);
  // The same reference, match and screen give the list the scale of the dropdown's canvas; the
  // sort order is not copied and stays kListSortOrder.
  canvas.CopySettingsFrom(*ownCanvas);
  canvas.UpdateLayout();
  float scale = canvas.ScaleFactor();
  glm::vec2 screen = canvas.ScreenSize();

  UiRect r = own->ScreenRect();
  // In screen pixels: itemHeight is in canvas units and is scaled, while the dropdown's own
  // height, used when none is set, is in pixels already.
  float h = itemHeight > 0.0f ? itemHeight * scale : r.Height();
  float total = h * static_cast<float>(options.size());
  // Below the dropdown, or above it when only that fits.
  float bottom = r.min.y - total;
  // y grows upward. A dropdown from 100 to 140 with a total of 240 would reach down to -140, so
  // the list starts at 140 if 380 still fits the screen. If neither side fits, it stays below.
  if (bottom < 0.0f && r.max.y + total <= screen.y) bottom = r.max.y;

  Image& blocker = CreateImage(root, "Blocker", RectSpec::Stretch(), glm::vec4(0.0f));
  blocker.Object().AddComponent<DropdownBlocker>(*this);
  // Anchors and pivot sit at the bottom left, so the position is the panel's lower left corner.
  // Dividing by the scale turns pixels back into canvas units.
  RectSpec panelRect{{0.0f, 0.0f},
                     {0.0f, 0.0f},
                     {0.0f, 0.0f},
                     glm::vec2(r.min.x, bottom) / scale,
                     glm::vec2(r.Width(), total) / scale};
  Image& panel = CreateImage(root, "Items", panelRect, kListColor);
  Button* current = nullptr;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const DropdownOption& o = options[i];
    // Items hang from the panel's top edge over its full width: with h 80 and scale 2, item 2
    // starts 80 units down and is 40 high.
    RectSpec itemRect{
        {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, -static_cast<float>(i) * h / scale}, {0.0f, h / scale}};
    Button& item = CreateButton(panel.Object(), fmt::format("Item {}: {}", i, ShownText(o)), itemRect, o.text);
    if (static_cast<int>(i) == value) {
      if (auto* img = item.Object().GetComponent<Image>()) img->SetColor(kChosenColor);
      current = &item;
    }
    if (!o.key.empty())
      if (SceneObject* t = item.Object().FindChild("Text"))
        if (auto* label = t->GetComponent<TextLabel>()) label->SetKey(o.key);
    int index = static_cast<int>(i);
    // Hide runs whatever SetValue does, so picking the current entry closes the list too.
    item.OnClick().AddListener(*this, [this, index] {
      SetValue(index);
      Hide();
    });
  }
  list = &root;
  // The open list owns the keys: arrows stay in it, Escape closes it.
  auto& scope = root.AddComponent<FocusScope>();
  // The callback belongs to the list object, so it checks a Ref when called instead of trusting a
  // bare pointer to the dropdown.
  Ref<Dropdown> self = this;
  scope.onBack = [self] {
    if (Dropdown* d = self.Get()) d->Hide();
  };
  scope.defaultSelection = current;
  // The first layout ran before the panel and items existed; this one places them before the focus
  // moves there.
  canvas.UpdateLayout();
  if (current) scene.System<EventSystem>().SetSelected(current);
}

void Dropdown::Hide() {
  SceneObject* l = list.Get();
  if (!l) return;
  // Cleared first, so that a Hide called again while the list is being deactivated returns at
  // once.
  list.Reset();
  l->SetActive(false);  // gone from the pointer's way at once, destroyed at the end of the frame
  GetScene().Destroy(*l);
  if (EventSystem* es = GetScene().FindSystem<EventSystem>()) {
    Selectable* s = es->Selected();
    // The focus returns to the dropdown only if it was inside the list or nowhere; a selection
    // made elsewhere stays. A dropdown that can't be used clears it instead.
    if (!s || s->Object().GetTransform().IsChildOf(l->GetTransform()))
      es->SetSelected(IsInteractableNow() ? this : nullptr);
  }
}

void Dropdown::OnPointerClick(const PointerEvent& e) {
  if (!e.IsPrimary() || !IsInteractableNow()) return;
  if (IsExpanded())
    Hide();
  else
    Show();
}

// Show does nothing while the list is open, so a submit never closes it.
void Dropdown::OnSubmit() { Show(); }

void Dropdown::OnCreate() {
  Selectable::OnCreate();
  RefreshCaption();
}

// The list is a scene object of its own, so it has to be taken down explicitly with the dropdown.
void Dropdown::OnDisable() {
  Selectable::OnDisable();
  Hide();
}

void Dropdown::OnDestroy() { Hide(); }

void Dropdown::Describe(nlohmann::json& out) const {
  Selectable::Describe(out);
  out["value"] = value;
  nlohmann::json texts = nlohmann::json::array();
  // The untranslated texts, unlike the item names in the open list.
  for (const DropdownOption& o : options) texts.push_back(o.text);
  out["options"] = std::move(texts);
  out["expanded"] = IsExpanded();
}

}  // namespace rb
