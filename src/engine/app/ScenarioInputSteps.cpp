/*
 * Turns the scenario's key, mouse, axis, touch, click and pointer steps into scripted input, and
 * compares a label's text for a condition. A step kind is a pair: the validator sees the JSON
 * alone and returns an error text, empty when it is fine; the runner later gets the same JSON and
 * unwraps its fields without checking them again. A runner finds Input, compares the request with
 * what is held down now, queues events through ScriptedInput and runs frames so that they take
 * effect. Keys, buttons and fingers held from one step to the next live in Input, not here.
 */
#include "engine/app/ScenarioInputSteps.h"

#include <fmt/format.h>

#include <set>

#include "engine/app/ScenarioRunner.h"
#include "engine/core/DataFile.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"

namespace rb {

namespace {

using json = nlohmann::json;

bool IsPosition(const json& v) { return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number(); }
glm::vec2 Position(const json& v) { return {v[0].get<float>(), v[1].get<float>()}; }
std::string Show(glm::vec2 p) { return fmt::format("({:g}, {:g})", p.x, p.y); }

// Returns an error for the first key that is not in `allowed`. The json object keeps its keys
// sorted, so with two wrong fields the alphabetically first is reported, not the one written
// first.
std::string CheckFields(const json& obj, std::initializer_list<const char*> allowed) {
  for (auto& [k, v] : obj.items()) {
    bool ok = false;
    for (const char* a : allowed) ok = ok || k == a;
    if (!ok) return "unknown field '" + ShownText(k) + "'";
  }
  return {};
}

// RunKey dereferences the result of KeyFromName unchecked, so an unknown name has to be stopped
// here.
std::string ValidateKeyName(const json& v) {
  if (!v.is_string()) return "expected a key name, got " + JsonExcerpt(v);
  if (!KeyFromName(v.get<std::string>())) return "unknown key '" + ShownText(v.get<std::string>()) + "'";
  return {};
}

std::string ValidateButton(const json& v, const char* field) {
  if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() >= Input::kMouseButtons)
    return std::string(field) + ": expected a mouse button 0 (left), 1 (right) or 2 (middle), got " + JsonExcerpt(v);
  return {};
}

Input* FindInput(ScenarioRunner& r, std::string& error) {
  Input* input = r.GetEngine().Service<Input>();
  if (!input) error = "this engine has no Input module";
  return input;
}

// A finger that was lifted or canceled may still be listed by Input with that last phase. Treating
// it as up lets the same id go down again.
const Touch* LiveTouch(const Input& input, int finger) {
  const Touch* t = input.FindTouch(finger);
  return t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled ? t : nullptr;
}

// The element a step aims at: present, active and laid out on a canvas.
LayoutRect* FindElement(ScenarioRunner& r, const std::string& name, SceneObject*& object, std::string& error) {
  Scene* scene = r.GetEngine().CurrentScene();
  if (!scene) {
    error = "no scene is loaded";
    return nullptr;
  }
  object = scene->Find(name);  // an active one first: several panels may share a button name
  if (!object) object = scene->FindAny(name);
  if (!object) {
    error = "no object named '" + name + "' in scene '" + scene->Name() + "'";
    return nullptr;
  }
  if (!object->ActiveInHierarchy()) {
    error = "'" + name + "' is inactive";
    return nullptr;
  }
  LayoutRect* rect = object->GetComponent<LayoutRect>();
  if (!rect || !rect->RootCanvas()) {
    error = "'" + name + "' is not a UI element (no LayoutRect on a canvas)";
    return nullptr;
  }
  // Callers read ScreenCenter next, so the layout is brought up to date first; otherwise changes
  // made since the last layout pass could leave the centre at an old place.
  if (EventSystem* es = scene->FindSystem<EventSystem>()) es->UpdateLayout();
  return rect;
}

// What a press at `at` would land on must be the element or something inside it.
std::string CheckReachable(ScenarioRunner& r, SceneObject& object, glm::vec2 at) {
  EventSystem* es = r.GetEngine().CurrentScene()->FindSystem<EventSystem>();
  if (!es) return "the scene has no EventSystem (no canvas is enabled)";
  RaycastHit hit = es->Raycast(at);
  if (!hit) return "nothing at " + Show(at) + " takes the pointer: '" + object.Name() + "' has no raycast target there";
  // A hit on a descendant counts as reaching the element: a button whose caption takes the ray is
  // still that button. A hit on a parent does not count, since the test only looks downwards from
  // `object`.
  if (hit.object != &object && !hit.object->GetTransform().IsChildOf(object.GetTransform()))
    return "'" + object.Name() + "' is covered by '" + hit.object->Path() + "' at " + Show(at);
  return {};
}

constexpr int kGuardWaitFrames = 600;  // far beyond any panel's guard at any frame rate

std::string LockedCursorError(const std::string& what) {
  return "the cursor is locked, so the mouse cannot reach " + what +
         "; free the cursor first, or use a finger: {\"pointer\": {\"on\": ..., \"id\": 0, \"down\": [0, 0], \"up\": "
         "true}}";
}

// ---- key ----
std::string ValidateKey(const json& s) {
  const json& v = s["key"];
  if (v.is_string()) return ValidateKeyName(v);
  if (!v.is_object() || v.size() != 1)
    return "expected a key name, or {\"down\": KEY} or {\"up\": KEY}, got " + JsonExcerpt(v);
  if (std::string e = CheckFields(v, {"down", "up"}); !e.empty()) return e;
  return ValidateKeyName(v.begin().value());
}

// A plain name taps the key, an object holds or releases it. Pressing a key that is already down
// or releasing one that is up is an error, not a silent no-op.
std::string RunKey(ScenarioRunner& r, const json& s) {
  std::string error;
  Input* input = FindInput(r, error);
  if (!input) return error;
  ScriptedInput script(*input);
  const json& v = s["key"];
  if (v.is_string()) {
    Key key = *KeyFromName(v.get<std::string>());
    if (input->GetKey(key))
      return "key '" + std::string(KeyName(key)) + "' is already down; release it with {\"key\": {\"up\": \"" +
             std::string(KeyName(key)) + "\"}}";
    script.TapKey(key);
    // The second frame takes in the release; after one frame the key would still be down when the
    // next step starts.
    r.RunFrames(2);
    return {};
  }
  Key key = *KeyFromName(v.begin().value().get<std::string>());
  if (v.contains("down")) {
    if (input->GetKey(key)) return "key '" + std::string(KeyName(key)) + "' is already down";
    script.PressKey(key);
  } else {
    if (!input->GetKey(key)) return "key '" + std::string(KeyName(key)) + "' is not down";
    script.ReleaseKey(key);
  }
  r.RunFrames(1);
  return {};
}

// ---- mouse ----
std::string ValidateMouse(const json& s) {
  const json& v = s["mouse"];
  if (!v.is_object() || v.empty()) return "expected an object such as {\"button\": 0}, got " + JsonExcerpt(v);
  if (std::string e = CheckFields(v, {"button", "down", "up", "move", "delta", "scroll"}); !e.empty()) return e;
  for (const char* f : {"button", "down", "up"})
    if (v.contains(f))
      if (std::string e = ValidateButton(v[f], f); !e.empty()) return e;
  if (v.contains("button") && (v.contains("down") || v.contains("up")))
    return "use \"button\" (a click) or \"down\"/\"up\", not both";
  for (const char* f : {"move", "delta"})
    if (v.contains(f) && !IsPosition(v[f])) return std::string(f) + ": expected [x, y], got " + JsonExcerpt(v[f]);
  if (v.contains("scroll") && !v["scroll"].is_number())
    return "scroll: expected a number of notches, got " + JsonExcerpt(v["scroll"]);
  return {};
}

// Queues the parts in a fixed order whatever their order in the JSON: motion, press, release,
// scroll. Motion goes first so that a press in the same step happens at the new position.
std::string RunMouse(ScenarioRunner& r, const json& s) {
  std::string error;
  Input* input = FindInput(r, error);
  if (!input) return error;
  ScriptedInput script(*input);
  const json& v = s["mouse"];
  if (v.contains("move")) script.MoveMouseTo(Position(v["move"]));
  if (v.contains("delta")) script.MoveMouseBy(Position(v["delta"]));
  int down = v.contains("down") ? v["down"].get<int>() : -1;
  if (down >= 0) {
    if (input->GetMouseButton(down)) return fmt::format("mouse button {} is already down", down);
    script.PressButton(down);
  }
  if (v.contains("button")) {
    int b = v["button"].get<int>();
    if (input->GetMouseButton(b)) return fmt::format("mouse button {} is already down", b);
    script.PressButton(b);
  }
  if (v.contains("up")) {
    int b = v["up"].get<int>();
    // A press queued above does not show in GetMouseButton until a frame has run, hence the
    // comparison with `down`. {"down": 1, "up": 1} passes: button 1 is not held yet, but b and
    // down are both 1. {"down": 0, "up": 1} fails unless button 1 was held before.
    if (!input->GetMouseButton(b) && b != down) return fmt::format("mouse button {} is not down", b);
    script.ReleaseButton(b);
  }
  if (v.contains("scroll")) script.Scroll(v["scroll"].get<float>());
  r.RunFrames(1);
  // The release waits for a frame of its own, so the game sees the button held for one frame
  // before it goes up.
  if (v.contains("button")) {
    script.ReleaseButton(v["button"].get<int>());
    r.RunFrames(1);
  }
  return {};
}

// ---- axes ----
std::string ValidateAxes(const json& s) {
  const json& v = s["axes"];
  if (!v.is_object() || v.empty())
    return "expected an object of axis values such as {\"Horizontal\": 1}, got " + JsonExcerpt(v);
  for (auto& [name, value] : v.items()) {
    if (!Input::IsAxisName(name))
      return "unknown axis '" + name + "' (known: Horizontal, Vertical, Mouse X, Mouse Y, Mouse ScrollWheel)";
    if (!value.is_number()) return name + ": expected a number, got " + JsonExcerpt(value);
    double x = value.get<double>();
    // The mouse axes carry amounts of motion and have no such limit, so {"Mouse X": 12} is
    // accepted while {"Horizontal": 12} is not.
    if ((name == "Horizontal" || name == "Vertical") && (x < -1.0 || x > 1.0))
      return name + ": expected a value from -1 to 1, got " + JsonExcerpt(value);
  }
  if (s.contains("frames") && (!s["frames"].is_number_integer() || s["frames"].get<long long>() < 0))
    return "frames: expected a whole number of 0 or more, got " + JsonExcerpt(s["frames"]);
  return {};
}

std::string RunAxes(ScenarioRunner& r, const json& s) {
  std::string error;
  Input* input = FindInput(r, error);
  if (!input) return error;
  int frames = s.contains("frames") ? s["frames"].get<int>() : 1;
  for (auto& [name, value] : s["axes"].items()) input->SetAxisOverride(name, value.get<float>(), frames);
  r.RunFrames(frames);
  return {};
}

// ---- touches ----
std::optional<TouchPhase> PhaseFromName(const std::string& n) {
  for (TouchPhase p :
       {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended, TouchPhase::Canceled})
    if (n == TouchPhaseName(p)) return p;
  return std::nullopt;
}

std::string ValidateTouches(const json& s) {
  const json& v = s["touches"];
  if (!v.is_array()) return "expected a list of touches such as [{\"id\": 0, \"pos\": [x, y]}], got " + JsonExcerpt(v);
  // A finger may appear once per step. RunTouches judges each entry by the state before the frame,
  // so a second entry for the same finger would not see what the first one queued.
  std::set<int> seen;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& t = v[i];
    std::string where = "touch " + std::to_string(i) + ": ";
    if (!t.is_object()) return where + "expected an object, got " + JsonExcerpt(t);
    if (std::string e = CheckFields(t, {"id", "phase", "pos"}); !e.empty()) return where + e;
    if (!t.contains("id") || !t["id"].is_number_integer() || t["id"].get<int>() < 0)
      return where + "id: expected a finger id of 0 or more";
    if (!seen.insert(t["id"].get<int>()).second) return where + "finger " + JsonExcerpt(t["id"]) + " is listed twice";
    std::optional<TouchPhase> phase;
    if (t.contains("phase")) {
      if (!t["phase"].is_string() || !(phase = PhaseFromName(t["phase"].get<std::string>())))
        return where + "phase: expected began, moved, stationary, ended or canceled, got " + JsonExcerpt(t["phase"]);
    }
    if (t.contains("pos") && !IsPosition(t["pos"])) return where + "pos: expected [x, y], got " + JsonExcerpt(t["pos"]);
    // Without a phase it is not known at load time whether the finger will be up, and a finger
    // going down needs a place, so "pos" is required. {"id": 0} is refused, {"id": 0, "phase":
    // "ended"} is accepted. RunTouches relies on this when it dereferences `pos`.
    bool needsPos = !phase || *phase == TouchPhase::Began || *phase == TouchPhase::Moved;
    if (needsPos && !t.contains("pos")) return where + "pos: needed to put a finger down or move it";
  }
  return {};
}

std::string RunTouches(ScenarioRunner& r, const json& s) {
  std::string error;
  Input* input = FindInput(r, error);
  if (!input) return error;
  ScriptedInput script(*input);
  for (const json& t : s["touches"]) {
    int id = t["id"].get<int>();
    const Touch* live = LiveTouch(*input, id);
    std::optional<glm::vec2> pos;
    if (t.contains("pos")) pos = Position(t["pos"]);
    TouchPhase phase;
    // With no phase given the state decides: a finger that is up begins, one that is down at (100,
    // 50) with "pos" [120, 50] moves, and with [100, 50] again it is stationary.
    if (t.contains("phase"))
      phase = *PhaseFromName(t["phase"].get<std::string>());
    else
      phase = !live ? TouchPhase::Began : (pos && *pos != live->position ? TouchPhase::Moved : TouchPhase::Stationary);
    if (phase == TouchPhase::Began) {
      if (live) return fmt::format("finger {} is already down", id);
      script.TouchDown(id, *pos);
      continue;
    }
    if (!live) return fmt::format("finger {} is not down", id);
    switch (phase) {
      case TouchPhase::Moved:
        script.TouchMove(id, *pos);
        break;
      case TouchPhase::Stationary:
        break;
      case TouchPhase::Ended:
        script.TouchUp(id, pos.value_or(live->position));
        break;
      case TouchPhase::Canceled:
        script.TouchCancel(id);
        break;
      case TouchPhase::Began:
        break;
    }
  }
  r.RunFrames(1);
  return {};
}

// ---- click ----
std::string RunClick(ScenarioRunner& r, const json& s) {
  std::string name = s["click"].get<std::string>();
  std::string error;
  Input* input = FindInput(r, error);
  if (!input) return error;
  SceneObject* object = nullptr;
  LayoutRect* rect = FindElement(r, name, object, error);
  if (!rect) return error;
  if (input->CursorLock() == CursorLockMode::Locked) return LockedCursorError("'" + name + "'");
  if (input->GetMouseButton(0)) return "the left mouse button is already down";
  // A player waits until a panel that has just popped up takes presses; so does a scripted click.
  for (int i = 0; i < kGuardWaitFrames && EventSystem::GuardingScope(object); ++i) r.RunFrames(1);
  // The centre is read after the wait because the frames run there may move the element. The wait
  // is bounded: if the panel still guards after 600 frames, the loop ends and the click is tried
  // anyway.
  glm::vec2 at = rect->ScreenCenter();
  if (std::string e = CheckReachable(r, *object, at); !e.empty()) return e;
  ScriptedInput script(*input);
  script.PlaceMouse(at);
  script.PressButton(0);
  // The press gets a frame before the release is queued, so that the EventSystem can see the
  // button go down on the element and then come up.
  r.RunFrames(1);
  script.ReleaseButton(0);
  r.RunFrames(1);
  return {};
}

// ---- pointer ----
std::string ValidatePointer(const json& s) {
  const json& v = s["pointer"];
  if (!v.is_object())
    return "expected an object such as {\"on\": \"Name\", \"down\": [0, 0], \"up\": true}, got " + JsonExcerpt(v);
  if (std::string e = CheckFields(v, {"on", "id", "down", "drag", "up"}); !e.empty()) return e;
  if (!v.contains("down") && !v.contains("drag") && !v.contains("up"))
    return "expected at least one of \"down\", \"drag\" and \"up\"";
  if (v.contains("on") && !v["on"].is_string()) return "on: expected an object name, got " + JsonExcerpt(v["on"]);
  if (v.contains("id")) {
    const json& id = v["id"];
    if (!id.is_number_integer() || id.get<int>() < -Input::kMouseButtons)
      return "id: expected a finger id of 0 or more, or a mouse button -1 (left), -2 (right) or -3 (middle), got " +
             JsonExcerpt(id);
  }
  if (v.contains("down") && !IsPosition(v["down"])) return "down: expected [x, y], got " + JsonExcerpt(v["down"]);
  if (v.contains("drag")) {
    if (!v["drag"].is_array()) return "drag: expected a list of [x, y], got " + JsonExcerpt(v["drag"]);
    for (const json& p : v["drag"])
      if (!IsPosition(p)) return "drag: expected [x, y], got " + JsonExcerpt(p);
  }
  if (v.contains("up") && !(v["up"] == true || IsPosition(v["up"])))
    return "up: expected true or [x, y], got " + JsonExcerpt(v["up"]);
  return {};
}

// Plays the parts present in the step in the order down, drag, up, for the mouse or for one
// finger. The hold itself is kept by Input, so it can be spread over several steps.
std::string RunPointer(ScenarioRunner& r, const json& s) {
  const json& v = s["pointer"];
  std::string error;
  Input* input = FindInput(r, error);
  if (!input) return error;
  int id = v.contains("id") ? v["id"].get<int>() : -1;
  bool mouse = id < 0;
  // Maps -1, -2 and -3 to buttons 0, 1 and 2: for id -3, -1 - (-3) = 2.
  int button = mouse ? -1 - id : 0;
  glm::vec2 origin(0.0f);
  SceneObject* object = nullptr;
  std::string what = fmt::format("pointer {}", id);
  if (v.contains("on")) {
    LayoutRect* rect = FindElement(r, v["on"].get<std::string>(), object, error);
    if (!rect) return error;
    // Taken once per step, so drag points are offsets from where the centre was at the start, even
    // when the element follows the pointer. With a centre of (400, 300), [10, 0] and then [20, 0]
    // go to x 410 and 420. Without "on" the origin stays (0, 0).
    origin = rect->ScreenCenter();
    what = "'" + object->Name() + "'";
  }
  if (mouse && input->CursorLock() == CursorLockMode::Locked) return LockedCursorError(what);
  auto held = [&] { return mouse ? input->GetMouseButton(button) : LiveTouch(*input, id) != nullptr; };
  auto current = [&] {
    const Touch* t = mouse ? nullptr : LiveTouch(*input, id);
    return t ? t->position : input->MousePosition();
  };
  ScriptedInput script(*input);
  if (v.contains("down")) {
    if (held()) return fmt::format("pointer {} is already down", id);
    glm::vec2 at = origin + Position(v["down"]);
    // Only the press has to land on the element. Drag and release points may leave it, as when
    // dropping an item elsewhere, and without "on" there is no element to test.
    if (object)
      if (std::string e = CheckReachable(r, *object, at); !e.empty()) return e;
    if (mouse) {
      script.PlaceMouse(at);
      script.PressButton(button);
    } else {
      script.TouchDown(id, at);
    }
    r.RunFrames(1);
  } else if (!held()) {
    return fmt::format("pointer {} is not down (start with \"down\")", id);
  }
  if (v.contains("drag")) {
    for (const json& p : v["drag"]) {
      glm::vec2 at = origin + Position(p);
      if (mouse)
        script.PlaceMouse(at);
      else
        script.TouchMove(id, at);
      r.RunFrames(1);
      // The hold is checked again after each point, because moving on would act on a pointer that
      // is no longer down.
      if (!held()) return fmt::format("pointer {} was released during the drag", id);
    }
  }
  if (v.contains("up")) {
    // With "up": true the release happens where the pointer is now, which after a drag is normally
    // its last point; a pair is an offset from `origin`, like the drag points.
    glm::vec2 at = IsPosition(v["up"]) ? origin + Position(v["up"]) : current();
    if (mouse) {
      script.PlaceMouse(at);
      script.ReleaseButton(button);
    } else {
      script.TouchUp(id, at);
    }
    r.RunFrames(1);
  }
  return {};
}

// ---- text ----
std::string ValidateText(const json& v) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_string())
    return "expected [\"ObjectName\", \"text\"], got " + JsonExcerpt(v);
  return {};
}

// A missing scene, object or label makes the condition false, not an error, so "until" can wait
// for an object that does not exist yet. Under "not" the same absence makes the condition true.
bool EvalText(ScenarioRunner& r, const json& v) {
  Scene* scene = r.GetEngine().CurrentScene();
  if (!scene) return false;
  SceneObject* o = scene->Find(v[0].get<std::string>());
  if (!o) o = scene->FindAny(v[0].get<std::string>());
  if (!o) return false;
  TextLabel* label = o->GetComponent<TextLabel>();
  if (!label) label = o->GetComponentInChildren<TextLabel>(true);
  return label && label->Text() == v[1].get<std::string>();
}

}  // namespace

// Call this after the runner is constructed and before its Load: the constructor puts placeholders
// under these step names, RegisterStep replaces them, and Load validates with whatever is
// registered at that moment. A step's functions receive the whole step object, a condition's only
// the value under its key.
void RegisterInputScenarioSteps(ScenarioRunner& runner) {
  runner.RegisterStep("key", {ValidateKey, RunKey});
  runner.RegisterStep("mouse", {ValidateMouse, RunMouse});
  runner.RegisterStep("axes", {ValidateAxes, RunAxes});
  runner.RegisterStep("touches", {ValidateTouches, RunTouches});
  runner.RegisterStep("click", {[](const json& s) {
                                  return s["click"].is_string()
                                             ? std::string()
                                             : "expected an object name, got " + JsonExcerpt(s["click"]);
                                },
                                RunClick});
  runner.RegisterStep("pointer", {ValidatePointer, RunPointer});
  runner.RegisterCondition("text", {ValidateText, EvalText});
}

}  // namespace rb
