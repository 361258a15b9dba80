/*
 * Builds the settings panel from code and ties its sliders, toggles and dropdowns to stored
 * settings by key. Input and display take separate paths: a control's callback sends the new value
 * through Change, while what is shown comes from the refreshers, which read the setting back as
 * text. OptionsPanelControl runs the refreshers when the panel is enabled and when the settings
 * store reports a change while it is on show. BuildOptionsPanel creates all the sections at once
 * and leaves the panel hidden; ShowOptionsPanel then opens and closes it.
 */
#include "content/OptionsScreen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/BindingsScreen.h"
#include "content/GameSettings.h"
#include "content/MenuHud.h"
#include "controls/RagdollThirdPersonCamera.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"
#include "platform/SettingsStore.h"

namespace rb {

using namespace menuhud;

namespace {

// The order is the tab order and gives the index that ShowSection and Describe use. Each name also
// has to match a branch of BuildSection, or its tab opens an empty area, and its lowercase form
// completes the tab's "options." text key.
constexpr const char* kSections[] = {"Audio", "Controls", "Display", "Graphics", "Gameplay", "Accessibility"};
constexpr glm::vec2 kBoxSize{1500.0f, 900.0f};
constexpr glm::vec2 kContentSize{1080.0f, 720.0f};
constexpr float kRowHeight = 100.0f;
constexpr float kRowTop = 20.0f;
constexpr float kCaptionWidth = 440.0f;
constexpr float kControlLeft = 480.0f;
constexpr float kControlWidth = 400.0f;

// Top-left placement, which is how the rows read.
RectSpec TopLeftAt(glm::vec2 position, glm::vec2 size) { return RectSpec::At({0.0f, 1.0f}, position, size); }

// Y runs downwards from the top edge, so rows are negative: row 0 starts at -20 and row 3 at -320.
// Seven rows fit the content's height of 720, as row 6 ends at -700.
float RowY(int row) { return -kRowTop - kRowHeight * static_cast<float>(row); }

// The control of a row, centred on the row's caption line.
RectSpec ControlRect(int row, float width, float height) {
  // Captions are 80 high, so a control of height 44 drops by (80 - 44) / 2 = 18: in row 1 it
  // starts at -138 beside a caption at -120.
  return TopLeftAt({kControlLeft, RowY(row) - (80.0f - height) / 2.0f}, {width, height});
}

std::string Lower(std::string text) {
  // The cast to unsigned char matters because std::tolower is undefined for negative values, which
  // a plain char can hold outside ASCII.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Keeps the panel's controls in step with the settings, whoever changed them, and switches sections.
class OptionsPanelControl : public Behaviour {
  RB_BEHAVIOUR(OptionsPanelControl)
 public:
  std::vector<std::function<void()>> refreshers;  // each puts one control's value on show
  // Runs parallel to tabs: entry i of both belongs to kSections[i], and ShowSection indexes the
  // two with one counter.
  std::vector<Ref<SceneObject>> sections;
  std::vector<Ref<Button>> tabs;
  Ref<SceneObject> bindingsPanel;
  int section = 0;

  void Refresh() {
    for (auto& refresh : refreshers) refresh();
  }
  void ShowSection(int index) {
    section = index;
    for (std::size_t i = 0; i < sections.size(); ++i) {
      bool chosen = static_cast<int>(i) == index;
      if (sections[i]) sections[i]->SetActive(chosen);
      if (!tabs[i]) continue;
      // The chosen tab is gold and carries a rim, so it shows without telling colours apart.
      if (auto* image = tabs[i]->Object().GetComponent<Image>()) image->SetColor(chosen ? kGold : kButtonQuiet);
      if (auto* rim = tabs[i]->Object().GetComponent<Outline>()) rim->SetEnabled(chosen);
    }
  }
  void OnCreate() override {
    if (SettingsStore* store = GetEngine().Service<SettingsStore>())
      listener = store->AddListener([this](std::string_view) {
        // A hidden panel skips the work; OnEnable refreshes everything when it is shown again, so
        // no change is missed.
        if (Object().ActiveInHierarchy()) Refresh();
      });
  }
  void OnEnable() override { Refresh(); }
  void OnDestroy() override {
    // The listener captures this, so it has to leave the store before the component is gone. An id
    // of 0 stands for "not registered", as when OnCreate found no store.
    if (SettingsStore* store = GetEngine().Service<SettingsStore>(); store && listener) store->RemoveListener(listener);
    listener = 0;
  }
  void Describe(nlohmann::json& out) const override {
    Behaviour::Describe(out);
    out["section"] = kSections[section];
  }

 private:
  int listener = 0;
};

// A refused value is only logged; the caller gets no result to act on.
void Change(Engine& engine, std::string_view key, const nlohmann::json& value) {
  std::string error;
  if (!ChangeSetting(engine, key, value, error)) engine.GetLog().Warning(error);
}

// Reads a setting as a number. A missing setting and text that does not start with a number, such
// as "true", both give 0; strtof reports the latter by leaving end at the start of the text.
float Number(Engine& engine, std::string_view key) {
  auto text = SettingText(engine, key);
  if (!text) return 0.0f;
  char* end = nullptr;
  float value = std::strtof(text->c_str(), &end);
  return end == text->c_str() ? 0.0f : value;
}

void RowCaption(SceneObject& section, const std::string& key, int row) {
  TextLabel& caption =
      Caption(section, key + "Label", TopLeftAt({20.0f, RowY(row)}, {kCaptionWidth, 80.0f}), "options." + key, 34.0f);
  caption.SetAlignment(TextAlign::MiddleLeft);
}

struct SliderSpec {
  float lo = 0.0f;
  float hi = 1.0f;
  // Must not be 0, since the slider's callback divides by it.
  float step = 0.05f;
  bool percent = true;   // shown as "60%", else as the number itself
  // The default of -1 lies outside the ranges used here, so rows that don't set it never show
  // "Auto".
  float autoValue = -1;  // a stored value shown as "Auto" (the render scale's 0: follow the quality)
};

// Adds a caption, a slider and a value label for one numeric setting. The label starts empty and
// gets its text from the refresher, so it shows the stored value and not the raw position of the
// knob.
void SliderRow(OptionsPanelControl& control, SceneObject& section, const std::string& key, int row, SliderSpec spec) {
  Engine& engine = section.GetScene().GetEngine();
  RowCaption(section, key, row);
  Slider& slider = CreateSlider(section, key + "Option", ControlRect(row, kControlWidth, 44.0f), spec.lo, spec.hi,
                                std::clamp(Number(engine, key), spec.lo, spec.hi));
  TextLabel& value =
      Value(section, key + "OptionValue", TopLeftAt({kControlLeft + kControlWidth + 40.0f, RowY(row)}, {170.0f, 80.0f}),
            "", 34.0f, kGold);
  value.SetAlignment(TextAlign::MiddleLeft);
  Ref<Slider> s = &slider;
  Ref<TextLabel> label = &value;
  Engine* owner = &engine;
  auto show = [spec, label](float v) {
    if (!label) return;
    if (v == spec.autoValue)
      label->SetKey("options.auto");
    else
      label->SetText(spec.percent ? fmt::format("{:.0f}%", v * 100.0f) : fmt::format("{:g}", v));
  };
  slider.OnValueChanged().AddPersistentListener([owner, key, spec](float v) {
    // A drag lands between steps; the setting takes the nearest step, which is also what is shown.
    float stepped = std::clamp(spec.lo + std::round((v - spec.lo) / spec.step) * spec.step, spec.lo, spec.hi);
    // Rounding to thousandths removes float drift from the sum. Different results are then at
    // least 0.001 apart, well above the 1e-4 tolerance below, so a real step is not mistaken for a
    // repeat.
    stepped = std::round(stepped * 1000.0f) / 1000.0f;
    // A drag sends many values within one step: only a new step is written (each write is synced).
    if (std::fabs(stepped - Number(*owner, key)) < 1e-4f) return;
    Change(*owner, key, stepped);
  });
  control.refreshers.push_back([owner, key, s, show, spec] {
    float v = Number(*owner, key);
    // Setting the value without notifying keeps a refresh from calling the change callback and
    // writing the setting again. Only the knob is clamped; show gets the stored value, so a render
    // scale of 0 reads "Auto" while the knob rests at 0.5.
    if (s) s->SetValueWithoutNotify(std::clamp(v, spec.lo, spec.hi));
    show(v);
  });
}

void ToggleRow(OptionsPanelControl& control, SceneObject& section, const std::string& key, int row) {
  Engine& engine = section.GetScene().GetEngine();
  RowCaption(section, key, row);
  Button& button =
      KeyButton(section, key + "Option", ControlRect(row, 220.0f, 70.0f), "options.off", kButtonQuiet, 32.0f);
  Engine* owner = &engine;
  // The press flips the stored setting, not the label. A missing setting differs from "true", so
  // it counts as off and the first press turns it on.
  button.OnClick().AddPersistentListener([owner, key] { Change(*owner, key, SettingText(*owner, key) != "true"); });
  Ref<Button> b = &button;
  control.refreshers.push_back([owner, key, b] {
    if (!b) return;
    bool on = SettingText(*owner, key) == "true";
    TextLabel& text = ButtonText(*b);
    text.SetKey(on ? "options.on" : "options.off");
    if (auto* image = b->Object().GetComponent<Image>()) image->SetColor(on ? kButton : kButtonQuiet);
  });
}

// A dropdown over fixed values; a label starting with "options." or "quality." is a localization key.
// `current` gives the value in use when the setting alone does not say (the quality's "automatic").
void ChoiceRow(OptionsPanelControl& control, SceneObject& section, const std::string& key, int row,
               std::vector<nlohmann::json> values, const std::vector<std::string>& labels,
               std::function<std::optional<std::string>()> current = {}) {
  Engine& engine = section.GetScene().GetEngine();
  RowCaption(section, key, row);
  std::vector<DropdownOption> options;
  for (const std::string& label : labels) {
    // Searching with rfind from position 0 can match only at the start, which makes it a prefix
    // test. Each option then fills either its plain text or its key and leaves the other empty.
    bool keyed = label.rfind("options.", 0) == 0 || label.rfind("quality.", 0) == 0;
    options.push_back({keyed ? std::string() : label, keyed ? label : std::string()});
  }
  Dropdown& dropdown = CreateDropdown(section, key + "Option", ControlRect(row, 320.0f, 70.0f), {});
  dropdown.SetOptions(std::move(options));
  if (Image* image = dropdown.Object().GetComponent<Image>()) {
    image->SetColor(kButtonQuiet);
    image->SetSprite("rounded:14");
  }
  if (TextLabel* caption = dropdown.CaptionText()) {
    caption->SetColor(kInkDark);
    caption->SetFontSize(32.0f);
  }
  Engine* owner = &engine;
  // The dropdown's index picks from values, so values and labels must have the same order and
  // length.
  dropdown.OnValueChanged().AddPersistentListener([owner, key, values](int i) {
    if (i >= 0 && i < static_cast<int>(values.size())) Change(*owner, key, values[static_cast<std::size_t>(i)]);
  });
  Ref<Dropdown> d = &dropdown;
  control.refreshers.push_back([owner, key, values, d, current] {
    if (!d) return;
    auto text = current ? current() : SettingText(*owner, key);
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Strings are compared bare because dump() would put quotes around them: the number 60
      // becomes "60", but "1280x720" would come out quoted and never match. If nothing matches,
      // the dropdown keeps its previous selection.
      std::string shown = values[i].is_string() ? values[i].get<std::string>() : values[i].dump();
      if (text && *text == shown) d->SetValueWithoutNotify(static_cast<int>(i));
    }
  });
}

void BuildSection(OptionsPanelControl& control, SceneObject& section, const std::string& name) {
  Engine& engine = section.GetScene().GetEngine();
  if (name == "Audio") {
    SliderRow(control, section, "masterVolume", 0, {});
    SliderRow(control, section, "musicVolume", 1, {});
    SliderRow(control, section, "effectsVolume", 2, {});
  } else if (name == "Controls") {
    SliderRow(control, section, std::string(kMouseSensitivityKey), 0,
              {RagdollThirdPersonCamera::kSliderMin, RagdollThirdPersonCamera::kSliderMax, 0.1f, false});
    ToggleRow(control, section, "invertX", 1);
    ToggleRow(control, section, "invertY", 2);
    SliderRow(control, section, "padDeadZone", 3, {0.0f, 0.9f, 0.01f, true});
    // The key bindings have a sheet of their own over the whole box.
    RowCaption(section, "bindings", 4);
    Button& open =
        KeyButton(section, "bindingsOption", ControlRect(4, 300.0f, 70.0f), "options.change", kButtonQuiet, 32.0f);
    Ref<OptionsPanelControl> c = &control;
    // Captures the control and looks up bindingsPanel at the press, because BuildOptionsPanel sets
    // that field only after the sections are built.
    open.OnClick().AddPersistentListener([c] {
      if (c && c->bindingsPanel) c->bindingsPanel->SetActive(true);
    });
  } else if (name == "Display") {
    ToggleRow(control, section, "fullscreen", 0);
    const std::vector<std::string> sizes = {"1280x720", "1600x900", "1920x1080", "2560x1440"};
    std::vector<std::string> sizeLabels;
    for (const std::string& size : sizes) sizeLabels.push_back("options.size." + size);
    ChoiceRow(control, section, "windowSize", 1, {sizes.begin(), sizes.end()}, sizeLabels);
    ToggleRow(control, section, "vsync", 2);
    // Values and labels pair up by position, so the 0 at the end is the choice shown as
    // "options.noCap".
    ChoiceRow(control, section, "fpsCap", 3, {30, 60, 120, 144, 0},
              {"options.fps.30", "options.fps.60", "options.fps.120", "options.fps.144", "options.noCap"});
  } else if (name == "Graphics") {
    std::vector<nlohmann::json> levels;
    std::vector<std::string> labels;
    const QualitySettings* quality = engine.Service<QualitySettings>();
    int i = 0;
    for (const QualityLevel& level : quality ? quality->Levels() : QualitySettings::BuiltinLevels()) {
      // The stored value is the level's position in the list, so reordering the levels would
      // change what a saved number selects.
      levels.emplace_back(i++);
      labels.push_back(Lower("quality." + level.name));
    }
    Engine* owner = &engine;
    ChoiceRow(control, section, "quality", 0, levels, labels, [owner]() -> std::optional<std::string> {
      // Until the player picks one, the level is the renderer's own choice.
      const QualitySettings* q = owner->Service<QualitySettings>();
      auto text = SettingText(*owner, "quality");
      // With the setting absent or "-1" and level 2 in use, this gives "2", which matches the
      // third entry. Without the service the raw text is returned, and "-1" matches no entry.
      if (q && (!text || *text == "-1")) return std::to_string(q->GetQualityLevel());
      return text;
    });
    SliderRow(control, section, "renderScale", 1, {0.5f, 1.0f, 0.05f, true, 0.0f});
    SliderRow(control, section, "fov", 2, {50.0f, 100.0f, 1.0f, false});
  } else if (name == "Gameplay") {
    ToggleRow(control, section, "cameraShake", 0);
    ToggleRow(control, section, "damageNumbers", 1);
  } else if (name == "Accessibility") {
    SliderRow(control, section, "uiScale", 0, {0.8f, 1.5f, 0.05f, true});
    ToggleRow(control, section, "colourblind", 1);
  }
}

}  // namespace

// Closing leaves the chosen section as it is and switches off only the bindings sheet, so the next
// opening shows that section again.
void ShowOptionsPanel(SceneObject& panel, bool show) {
  // It opens where the player left it, but never in the middle of choosing a key.
  if (auto* control = panel.GetComponent<OptionsPanelControl>(); control && control->bindingsPanel && !show)
    control->bindingsPanel->SetActive(false);
  panel.SetActive(show);
}

// Builds the whole panel under parent and returns it inactive. The sections and tabs must exist
// before ShowSection(0), which hides every area but the first and marks its tab.
SceneObject& BuildOptionsPanel(SceneObject& parent) {
  // A backdrop over everything beneath, so presses meant for the menu behind stop here.
  Image& backdrop = CreateImage(parent, "OptionsPanel", RectSpec::Stretch(), kPanelDark);
  SceneObject& panel = backdrop.Object();
  auto& control = panel.AddComponent<OptionsPanelControl>();
  Image& box = Panel(panel, "OptionsBox", RectSpec::At({0.5f, 0.5f}, {0.0f, 0.0f}, kBoxSize));
  SceneObject& b = box.Object();
  Caption(b, "OptionsTitle", RectSpec::At({0.5f, 1.0f}, {0.0f, -20.0f}, {900.0f, 90.0f}), "options.title", 56.0f,
          kGold);
  Ref<SceneObject> self = &panel;
  auto close = [self] {
    if (self) ShowOptionsPanel(*self, false);
  };
  Button& done = KeyButton(b, "OptionsCloseButton", RectSpec::At({1.0f, 1.0f}, {-30.0f, -25.0f}, {240.0f, 80.0f}),
                           "options.close", kButton, 32.0f);
  done.OnClick().AddPersistentListener(close);

  SceneObject& content = CreateUiObject(b, "OptionsContent", TopLeftAt({380.0f, -140.0f}, kContentSize));
  int index = 0;
  for (const char* name : kSections) {
    std::string section = name;
    // Tabs are 90 high and 110 apart, so the sixth starts at -700 and ends at -790, inside the
    // box's height of 900.
    Button& tab = KeyButton(b, "OptionsSection" + section,
                            TopLeftAt({40.0f, -150.0f - 110.0f * static_cast<float>(index)}, {300.0f, 90.0f}),
                            "options." + Lower(section), kButtonQuiet, 30.0f);
    tab.Object().AddComponent<Outline>(kInk, glm::vec2(4.0f, -4.0f)).SetEnabled(false);
    control.tabs.emplace_back(&tab);
    SceneObject& area = CreateUiObject(content, "Options" + section, RectSpec::Stretch());
    BuildSection(control, area, section);
    control.sections.emplace_back(&area);
    Ref<OptionsPanelControl> c = &control;
    // The index is captured by value; by reference, each tab would see the counter after it had
    // moved on.
    tab.OnClick().AddPersistentListener([c, index] {
      if (c) c->ShowSection(index);
    });
    ++index;
  }
  control.bindingsPanel = &BuildBindingsPanel(b);
  control.ShowSection(0);

  auto& scope = panel.AddComponent<FocusScope>();
  // Going back runs the same close as the button, so the bindings sheet is switched off either
  // way.
  scope.onBack = close;
  scope.defaultSelection = control.tabs.front().Get();
  panel.SetActive(false);
  return panel;
}

// Adds a button that opens an existing options panel; quiet changes only its colour. The panel is
// held as a Ref and tested at each press.
Button& AddOptionsButton(SceneObject& parent, const RectSpec& rect, SceneObject& panel, bool quiet) {
  Button& open = KeyButton(parent, "OptionsButton", rect, "options.open", quiet ? kButtonQuiet : kButton, 32.0f);
  Ref<SceneObject> target = &panel;
  open.OnClick().AddPersistentListener([target] {
    if (target) ShowOptionsPanel(*target, true);
  });
  return open;
}

}  // namespace rb
