/*
 * Builds the panel where the player rebinds actions, and runs the wait for the new press. A click
 * on a binding's button calls Begin, which suppresses game actions and raises a shield over the
 * buttons; OnFrame then picks up the first fitting press, rebinds a copy of the bindings and
 * stores it as a setting. Cancel, Reset and closing the panel also end a wait. Captions are
 * redrawn from the input module's bindings after each of these changes, so they show what is in
 * force and not what was asked for.
 */
#include "content/BindingsScreen.h"

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/GameSettings.h"
#include "content/MenuHud.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/TextLocalizer.h"
#include "engine/ui/UiBuild.h"
#include "platform/SettingsStore.h"

namespace rb {

using namespace menuhud;

namespace {

// The anchor is the top left corner, so positions further down have a more negative y.
RectSpec TopLeftAt(glm::vec2 position, glm::vec2 size) { return RectSpec::At({0.0f, 1.0f}, position, size); }

// Builds the translation key by lowering the first letter: "Attack" becomes "action.attack". The
// cast matters because tolower is undefined for negative char values.
std::string ActionKey(InputAction action) {
  std::string name(InputBindings::ActionName(action));
  name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return "action." + name;
}

// One cell of the table. Its equality tells Begin and Refresh whether a button is the one being
// waited on.
struct Slot {
  InputAction action;
  BindingDevice device;
  bool operator==(const Slot&) const = default;
};

class BindingCapture : public Behaviour {
  RB_BEHAVIOUR(BindingCapture)
 public:
  Ref<TextLabel> notice;
  // Over the buttons while a press is awaited: the click being bound lands on it, not on a button (and a
  // touch, which binds nothing, cancels the wait).
  Ref<SceneObject> shield;
  // Filled by BuildBindingsPanel, in action order with the keyboard button before the pad one.
  std::vector<std::pair<Ref<Button>, Slot>> buttons;

  // A press on a binding's button. While that one already waits, the press is the one being bound
  // (Enter or the pad's A submit the focused button), so it changes nothing.
  void Begin(Slot slot) {
    if (waiting && *waiting == slot) return;
    waiting = slot;
    if (shield) shield->SetActive(true);
    // OnFrame ignores presses until a later frame than this.
    startFrame = GetEngine().GetTime().FrameCount();
    // Without this the awaited press would also act in the game or the menu.
    if (Input* input = GetEngine().Service<Input>()) input->SetActionsSuppressed(true);
    if (notice) notice->SetKey("options.pressKey");
    Refresh();
  }
  bool Waiting() const { return waiting.has_value(); }
  bool WaitsForPad() const { return waiting && waiting->device == BindingDevice::Pad; }

  // Does nothing when no wait is open, so a notice about a swap stays on screen.
  void Cancel() {
    if (!waiting) return;
    Stop();
    if (notice) notice->SetText("");
    Refresh();
  }

  // Ends the wait before storing the defaults. The notice is cleared here too, because Cancel
  // leaves it alone when nothing was waiting.
  void Reset() {
    Cancel();
    Store(InputBindings());
    if (notice) notice->SetText("");
  }

  // Rewrites every caption. With no input module it falls back to the default bindings and Xbox
  // button names.
  void Refresh() {
    const Input* input = GetEngine().Service<Input>();
    InputBindings shown = input ? input->Bindings() : InputBindings();
    PadStyle style = input ? input->GetPadStyle() : PadStyle::Xbox;
    for (auto& [button, slot] : buttons) {
      if (!button) continue;
      TextLabel& text = ButtonText(*button);
      const Binding& b = shown.Get(slot.action, slot.device);
      if (waiting && *waiting == slot)
        text.SetText("…");
      else if (b.source == Binding::Source::Mouse || b.source == Binding::Source::Wheel)
        text.SetKey("binding." + b.Name());  // the mouse's parts have words for them
      else
        text.SetText(b.Label(style));
    }
  }

  void OnEnable() override { Refresh(); }
  // Gives the actions back at once instead of leaving it to OnFrame, so a panel closed in mid-wait
  // cannot leave them suppressed.
  void OnDisable() override {
    waiting.reset();
    if (shield) shield->SetActive(false);
    if (Input* input = GetEngine().Service<Input>()) input->SetActionsSuppressed(false);
  }

  void OnFrame() override {
    Input* input = GetEngine().Service<Input>();
    if (!input) return;
    // The game sees actions again one frame after the bound press, so that press does nothing else.
    if (releaseNextFrame && !waiting) {
      // If a new wait opened in the meantime, the flag stays set and the actions stay suppressed
      // until that wait ends.
      input->SetActionsSuppressed(false);
      releaseNextFrame = false;
    }
    // The press that opened the wait is not the one it waits for.
    if (!waiting || GetEngine().GetTime().FrameCount() <= startFrame) return;
    // Only the awaited device is asked, so a key press cannot fill a pad slot.
    std::optional<Binding> pressed = input->PressedThisFrame(waiting->device);
    if (!pressed) return;
    // Escape cancels (the panel's back action does it); the pad's B is a button like the others.
    if (pressed->source == Binding::Source::Key && pressed->key == Key::Escape) return;
    // Copied first, because Stop empties the wait.
    Slot slot = *waiting;
    Stop();
    InputBindings next = input->Bindings();
    std::optional<InputAction> swapped;
    // If the rebind also changed another action, swapped names it and the notice tells the player,
    // who may be looking at a different row.
    next.Rebind(slot.action, slot.device, *pressed, &swapped);
    Store(next);
    if (notice) {
      if (swapped)
        notice->SetText(Localized("options.swapped") + " " + Localized(ActionKey(*swapped)));
      else
        notice->SetText("");
    }
  }

  // Adds the awaited slot as action name, dot, device name, or an empty string when idle.
  void Describe(nlohmann::json& out) const override {
    Behaviour::Describe(out);
    out["waiting"] = waiting ? std::string(InputBindings::ActionName(waiting->action)) + "." +
                                   std::string(InputBindings::DeviceName(waiting->device))
                             : std::string();
  }

 private:
  // A failed save is only logged. The refresh afterwards puts the captions back to the bindings
  // the input module really holds.
  void Store(const InputBindings& bindings) {
    std::string error;
    // Today's keys are written as no entry at all, so a later build's defaults reach the player.
    nlohmann::json value = bindings.IsDefault() ? nlohmann::json::object() : bindings.ToJson();
    if (!ChangeSetting(GetEngine(), "bindings", value, error)) GetEngine().GetLog().Warning(error);
    Refresh();
  }

  // Returns the key itself when there is no localizer or no translation, so the notice is never
  // blank.
  std::string Localized(const std::string& key) const {
    std::string text;
    if (const TextLocalizer* l = GetEngine().Service<TextLocalizer>(); l && l->Translate(key, text)) return text;
    return key;
  }

  // Ends a wait but leaves the actions suppressed for OnFrame to release. Captions and notice are
  // left to the caller.
  void Stop() {
    waiting.reset();
    releaseNextFrame = true;
    if (shield) shield->SetActive(false);
  }

  std::optional<Slot> waiting;
  std::int64_t startFrame = 0;
  bool releaseNextFrame = false;
};

}  // namespace

// Returns the panel hidden; activating it runs OnEnable, which fills in the captions. The
// listeners hold Refs and test them before use, since the panel may be gone when they run.
SceneObject& BuildBindingsPanel(SceneObject& box) {
  // Opaque: the section beneath must not show through.
  Image& sheet = Panel(box, "BindingsPanel", RectSpec::Stretch(), {kPanel.r, kPanel.g, kPanel.b, 1.0f});
  SceneObject& panel = sheet.Object();
  auto& capture = panel.AddComponent<BindingCapture>();
  Ref<BindingCapture> c = &capture;
  Ref<SceneObject> self = &panel;

  Caption(panel, "BindingsTitle", RectSpec::At({0.5f, 1.0f}, {0.0f, -20.0f}, {900.0f, 80.0f}), "options.bindings",
          50.0f, kGold);
  // The keyboard column ends at 600 + 380 = 980, leaving a gap of 30 before the pad column.
  constexpr float kKeyboardX = 600.0f;
  constexpr float kPadX = 1010.0f;
  constexpr glm::vec2 kButtonSize{380.0f, 52.0f};
  Caption(panel, "BindingsKeyboardHeader", TopLeftAt({kKeyboardX, -100.0f}, {kButtonSize.x, 44.0f}), "options.keyboard",
          28.0f);
  Caption(panel, "BindingsPadHeader", TopLeftAt({kPadX, -100.0f}, {kButtonSize.x, 44.0f}), "options.pad", 28.0f);
  for (int i = 0; i < kInputActionCount; ++i) {
    auto action = static_cast<InputAction>(i);
    std::string name(InputBindings::ActionName(action));
    // Rows are 60 apart and 52 high, so row 2 sits at -270 with 8 units between neighbours.
    float y = -150.0f - 60.0f * static_cast<float>(i);
    Caption(panel, name + "BindingLabel", TopLeftAt({60.0f, y}, {520.0f, kButtonSize.y}), ActionKey(action), 30.0f)
        .SetAlignment(TextAlign::MiddleLeft);
    for (BindingDevice device : {BindingDevice::KeyboardMouse, BindingDevice::Pad}) {
      bool pad = device == BindingDevice::Pad;
      Button& b = CreateButton(panel, name + (pad ? "PadBinding" : "KeyboardBinding"),
                               TopLeftAt({pad ? kPadX : kKeyboardX, y}, kButtonSize), "", kButtonQuiet);
      if (Image* image = b.Object().GetComponent<Image>()) image->SetSprite("rounded:12");
      ButtonText(b).SetColor(kInkDark);
      ButtonText(b).SetFontSize(28.0f);
      capture.buttons.push_back({Ref<Button>(&b), {action, device}});
      b.OnClick().AddPersistentListener([c, action, device] {
        if (c) c->Begin({action, device});
      });
    }
  }
  Button& reset = KeyButton(panel, "BindingsResetButton", RectSpec::At({1.0f, 0.0f}, {-300.0f, 25.0f}, {400.0f, 80.0f}),
                            "options.resetBindings", kButtonQuiet, 28.0f);
  reset.OnClick().AddPersistentListener([c] {
    if (c) c->Reset();
  });
  Button& back = KeyButton(panel, "BindingsBackButton", RectSpec::At({1.0f, 0.0f}, {-30.0f, 25.0f}, {240.0f, 80.0f}),
                           "options.back", kButton, 30.0f);
  auto close = [self] {
    if (self) self->SetActive(false);
  };
  back.OnClick().AddPersistentListener(close);
  // Created after the other buttons so that it can cover them, and kept out of navigation so that
  // keyboard or pad focus cannot land on it.
  Button& shield = CreateButton(panel, "BindingsWaitShield", RectSpec::Stretch(), "", {0.0f, 0.0f, 0.0f, 0.35f});
  shield.SetNavigable(false);
  if (Image* image = shield.Object().GetComponent<Image>()) image->SetSprite("rounded:20");
  // Reached by a click that did not become the binding, such as a mouse click while a pad button
  // is awaited.
  shield.OnClick().AddPersistentListener([c] {
    if (c) c->Cancel();
  });
  shield.Object().SetActive(false);
  capture.shield = &shield.Object();
  TextLabel& notice = Value(panel, "BindingsNotice", TopLeftAt({60.0f, -780.0f}, {640.0f, 90.0f}), "", 28.0f, kGold);
  notice.SetAlignment(TextAlign::MiddleLeft);
  capture.notice = &notice;

  auto& scope = panel.AddComponent<FocusScope>();
  // A plain pointer, so the engine has to outlive the panel.
  Engine* owner = &box.GetScene().GetEngine();
  // With no wait open, back closes the panel; during a wait it never does.
  scope.onBack = [c, close, owner] {
    if (!c || !c->Waiting()) {
      close();
      return;
    }
    // While a pad button is awaited, B is that button; anything else backs out of the wait only.
    const Input* input = owner->Service<Input>();
    if (c->WaitsForPad() && input && input->GetKeyDown(Key::GamepadB)) return;
    c->Cancel();
  };
  // Needs at least one input action, as front() on an empty list is undefined.
  scope.defaultSelection = capture.buttons.front().first.Get();
  panel.SetActive(false);
  return panel;
}

}  // namespace rb
