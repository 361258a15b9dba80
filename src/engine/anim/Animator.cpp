/*
 * Plays a controller's layered state machines and writes the blended result to the bones. Advance
 * drives it: each layer moves its playbacks on, gathers their events and may take one transition;
 * then used triggers are cleared, the layers are composed into one pose, the pose is written, and
 * the events are delivered last. Parameters sit in values, in the order of the controller's
 * parameter list; the setters only store there, and the next update acts on them. Clip times are
 * kept unwrapped, so that loops can be counted. Without a controller Advance does nothing.
 */
#include "engine/anim/Animator.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace rb {

namespace {

double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// Not wrapped: 2.5 s into a 1 s loop gives 2.5, whose whole part counts the loops. A state without
// a clip reads 0.
double Normalized(const AnimationClip* clip, double time) { return clip ? time / clip->Length() : 0.0; }

}  // namespace

Animator::Animator(std::shared_ptr<const AnimatorController> c) { SetController(std::move(c)); }

void Animator::OnCreate() { GetScene().System<AnimationSystem>().Add(*this); }

// Starts over with the new controller: parameters return to their defaults and each layer to its
// default state, while event handlers and bone bindings stay. A null controller leaves the
// animator idle.
void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
  controller = std::move(c);
  values.clear();
  layers.clear();
  // Undelivered events point into the old controller's clips, which may be gone now.
  pending.clear();
  if (!controller) return;
  // Room for the events of a busy update (several layers, each fading between two clips), so the first
  // such update in a fight allocates nothing.
  constexpr std::size_t kEventsReserved = 8;
  pending.reserve(kEventsReserved);
  delivering.reserve(kEventsReserved);
  // Defaults come before the layers, because Enter chooses a state's clip from values.
  for (const auto& p : controller->Parameters()) values.push_back(p.defaultValue);
  consumed.assign(values.size(), false);
  layers.resize(controller->Layers().size());
  for (std::size_t i = 0; i < layers.size(); ++i) layers[i].current = Enter(i, LayerDef(i).defaultState);
}

// ---- parameters -----------------------------------------------------------------------------------

void Animator::WarnOnce(const std::string& key, const std::string& text) {
  // insert reports whether the key was new, so a call repeated each frame logs once.
  if (!warned.insert(key).second) return;
  GetLog().Warning(fmt::format("Animator on '{}': {}", Object().Name(), text));
}

// The slow path of Param: it works out why a parameter cannot be used, warns once and returns -1,
// which the setters take as nothing to do.
int Animator::ParamIndex(int index, const std::string& key, ParameterType type, const char* verb) {
  if (index < 0) {
    WarnOnce("p:" + key, controller ? fmt::format("unknown parameter {}; {} ignored", key, verb)
                                    : fmt::format("no controller; {} {} ignored", verb, key));
    return -1;
  }
  // An index of 0 or more comes only from a controller, so controller is not null here.
  const auto& p = controller->Parameters()[static_cast<std::size_t>(index)];
  if (p.type != type) {
    WarnOnce("t:" + p.name + ":" + ParameterTypeName(type),
             fmt::format("'{}' is a {} parameter, not a {}; {} ignored", p.name, ParameterTypeName(p.type),
                         ParameterTypeName(type), verb));
    return -1;
  }
  return index;
}

int Animator::Param(std::string_view name, ParameterType type, const char* verb) {
  int index = controller ? controller->FindParameter(name) : -1;
  if (index >= 0 && controller->Parameters()[static_cast<std::size_t>(index)].type == type)
    return index;  // the usual case: no warning's text is built
  return ParamIndex(index, fmt::format("'{}'", name), type, verb);
}

int Animator::Param(std::int32_t id, ParameterType type, const char* verb) {
  int index = controller ? controller->FindParameter(id) : -1;
  if (index >= 0 && controller->Parameters()[static_cast<std::size_t>(index)].type == type) return index;
  return ParamIndex(index, fmt::format("id {}", id), type, verb);
}

// Bools, floats and triggers share one float array; a bool is kept as 1 or 0 and tested against 0.
void Animator::SetBool(std::string_view name, bool value) {
  if (int i = Param(name, ParameterType::Bool, "SetBool"); i >= 0)
    values[static_cast<std::size_t>(i)] = value ? 1.0f : 0.0f;
}
void Animator::SetBool(std::int32_t id, bool value) {
  if (int i = Param(id, ParameterType::Bool, "SetBool"); i >= 0)
    values[static_cast<std::size_t>(i)] = value ? 1.0f : 0.0f;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (int i = Param(name, ParameterType::Float, "SetFloat"); i >= 0) values[static_cast<std::size_t>(i)] = value;
}
void Animator::SetFloat(std::int32_t id, float value) {
  if (int i = Param(id, ParameterType::Float, "SetFloat"); i >= 0) values[static_cast<std::size_t>(i)] = value;
}
// A trigger stays set across updates until a transition uses it, ResetTrigger clears it or a
// controller is set, so it can be raised before a state that reacts to it is reached.
void Animator::SetTrigger(std::string_view name) {
  if (int i = Param(name, ParameterType::Trigger, "SetTrigger"); i >= 0) values[static_cast<std::size_t>(i)] = 1.0f;
}
void Animator::SetTrigger(std::int32_t id) {
  if (int i = Param(id, ParameterType::Trigger, "SetTrigger"); i >= 0) values[static_cast<std::size_t>(i)] = 1.0f;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int i = Param(name, ParameterType::Trigger, "ResetTrigger"); i >= 0) values[static_cast<std::size_t>(i)] = 0.0f;
}

// Reads neither check the type nor warn: an unknown name gives false, and a float parameter counts
// as true when it is not 0.
bool Animator::GetBool(std::string_view name) const {
  int i = controller ? controller->FindParameter(name) : -1;
  return i >= 0 && values[static_cast<std::size_t>(i)] != 0.0f;
}
float Animator::GetFloat(std::string_view name) const {
  int i = controller ? controller->FindParameter(name) : -1;
  return i >= 0 ? values[static_cast<std::size_t>(i)] : 0.0f;
}
bool Animator::IsTriggerSet(std::string_view name) const { return GetBool(name); }

// ---- states ---------------------------------------------------------------------------------------

Animator::Playback Animator::Enter(std::size_t layer, int state) const {
  Playback p;
  p.state = state;
  // The variant is chosen once, on entry: a float written later does not swap the clip mid-swing.
  p.clip = controller->ChooseClip(LayerDef(layer).states[static_cast<std::size_t>(state)], values);
  return p;
}

// Enters a state, at once or over a fade. During a fade the layer holds two sides, the one being
// left and run.current, which is the new state from the first moment; transitions are therefore
// judged from the new state while the fade still runs.
void Animator::StartFade(std::size_t layer, int state, double seconds) {
  LayerRun& run = layers[layer];
  if (seconds <= 0.0) {
    run.fading = false;
    run.sourceLive = false;
    run.current = Enter(layer, state);
    return;
  }
  if (run.fading) {
    // A cross-fade cut into another one: fade on from what the layer shows right now.
    LayerPose(run, run.frozen);
    // The frozen pose is taken before run.current is replaced below, as LayerPose reads it. It no
    // longer plays, so the states blended into it raise no more events.
    run.sourceLive = false;
  } else {
    // The state being left is kept whole, with its time, and goes on playing during the fade.
    run.source = run.current;
    run.sourceLive = true;
  }
  run.current = Enter(layer, state);
  run.fading = true;
  run.fadeElapsed = 0.0;
  run.fadeDuration = seconds;
}

// Goes straight to a state without looking at conditions. A negative layer means the first layer
// that has the state; otherwise only the given layer is tried. A state that is already current is
// entered anew.
void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer) {
  if (!controller) {
    WarnOnce("s:" + std::string(state), fmt::format("no controller; cross-fade to '{}' ignored", state));
    return;
  }
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layer >= 0 && static_cast<std::size_t>(layer) != i) continue;
    int s = controller->FindState(static_cast<int>(i), state);
    if (s < 0) continue;
    StartFade(i, s, seconds);
    return;
  }
  WarnOnce("s:" + std::string(state),
           layer >= 0 ? fmt::format("layer {} has no state '{}'", layer, state) : fmt::format("no state '{}'", state));
}

void Animator::AdvancePlayback(std::size_t layer, Playback& p, double dt, bool collect) {
  // fresh stays set on this path, so an event at the state's starting time still waits for the
  // first update that moves.
  if (dt <= 0.0) return;  // time stands still: nothing is passed
  // At speed 2, a dt of 0.1 from 0.3 s covers the clip span (0.3, 0.5]. The next span starts where
  // this one ended, so consecutive spans meet without overlap.
  double step = dt * LayerDef(layer).states[static_cast<std::size_t>(p.state)].speed;
  if (p.clip && collect && !p.clip->CollectEvents(p.time, p.time + step, p.fresh, pending))
    WarnOnce("loops:" + p.clip->Name(),
             fmt::format("clip '{}' looped more than {} times in one update; events were cut short", p.clip->Name(),
                         AnimationClip::kMaxPasses));
  p.time += step;
  p.fresh = false;
}

// All conditions must hold. A transition without conditions passes, leaving only its exit time, if
// it has one, to hold it back.
bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
  for (const auto& c : t.conditions) {
    float v = values[static_cast<std::size_t>(c.parameter)];
    bool ok = false;
    switch (c.op) {
      case CompareOp::IsTrue:
      // A trigger is only read here; testing it does not use it up.
      case CompareOp::Triggered:
        ok = v != 0.0f;
        break;
      case CompareOp::IsFalse:
        ok = v == 0.0f;
        break;
      case CompareOp::Greater:
        ok = v > c.value;
        break;
      case CompareOp::Less:
        ok = v < c.value;
        break;
      case CompareOp::GreaterOrEqual:
        ok = v >= c.value;
        break;
      case CompareOp::LessOrEqual:
        ok = v <= c.value;
        break;
      case CompareOp::Equal:
        ok = v == c.value;
        break;
      case CompareOp::NotEqual:
        ok = v != c.value;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Takes the first transition in the controller's order that fits, so order is priority, and at
// most one per layer and update. previousTime and previousFresh describe the current state before
// this update's step, which the looping exit test needs.
bool Animator::Evaluate(std::size_t layer, double previousTime, bool previousFresh) {
  LayerRun& run = layers[layer];
  // A reference to the playback that StartFade overwrites, so cur must not be read after that call
  // as if it were the old state.
  const Playback& cur = run.current;
  for (const auto& t : LayerDef(layer).transitions) {
    if (!t.fromAny && std::find(t.from.begin(), t.from.end(), cur.state) == t.from.end()) continue;
    // Without this, a transition from any state whose condition stays true would restart its
    // target on each update.
    if (t.to == cur.state && !t.toSelf) continue;
    if (t.exitTime) {
      if (!cur.clip) continue;
      // The same hair of tolerance as the events: summed frame times fall a rounding error short.
      constexpr double kEps = 1e-9;
      double exit = *t.exitTime;
      double now = Normalized(cur.clip, cur.time);
      // A one-shot's time runs on past its end, so the test stays true once reached: with exit 0.9
      // and a 2 s clip, from clip time 1.8 s on.
      if (!cur.clip->Loop()) {
        if (now < exit - kEps) continue;
      } else {
        // Looping: once per loop, in the update that passes the exit point.
        double before = Normalized(cur.clip, previousTime);
        // n is the last loop whose exit point has been reached. With exit 0.75, going from 1.7 to
        // 1.8 gives n = 1 and a point of 1.75, inside the step; going on to 1.9 finds 1.75 again,
        // now behind, and waits for 2.75. A negative n means the first exit point is still ahead.
        double n = std::floor(now - exit + kEps);
        double at = n + exit;
        if (n < 0.0 || !(previousFresh ? at >= before - kEps : at > before + kEps)) continue;
      }
    }
    if (!ConditionsHold(t)) continue;
    // Triggers are used up only by a transition that fires; if another of its conditions fails,
    // they stay set for a later update.
    for (const auto& c : t.conditions)
      if (c.op == CompareOp::Triggered) consumed[static_cast<std::size_t>(c.parameter)] = true;
    StartFade(layer, t.to, t.duration);
    return true;
  }
  return false;
}

// ---- the update -----------------------------------------------------------------------------------

void Animator::Advance(double dt) {
  if (!controller) return;
  if (held > 0.0 && dt > 0.0) {
    // Not quite still: a tenth of the pace keeps every transition and event on its way.
    const double still = std::min(held, dt);
    // With held 0.05 and dt 0.02, held falls to 0.03 and dt to 0.002. When held is shorter than dt
    // only that part slows: held 0.01 and dt 0.02 leave a dt of 0.011.
    held -= still;
    dt -= still * 0.9;
  }
  // Binding waits for an update, so bones created after the animator but before that update are
  // found.
  if (!bound) RebindBones();
  std::fill(consumed.begin(), consumed.end(), false);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    LayerRun& run = layers[i];
    // The state fading out still plays, and its events still count, until the fade is over.
    if (run.fading) {
      if (run.sourceLive) AdvancePlayback(i, run.source, dt, true);
      run.fadeElapsed += std::max(dt, 0.0);
    }
    double previousTime = run.current.time;
    bool previousFresh = run.current.fresh;
    AdvancePlayback(i, run.current, dt, true);
    // A finished fade ends before Evaluate, so a transition taken in this same update leaves from
    // the live state rather than from a frozen blend.
    if (run.fading && run.fadeElapsed >= run.fadeDuration - 1e-9) {
      run.fading = false;
      run.sourceLive = false;
    }
    // Runs after the step, so a state entered now is shown at its starting time and first moves in
    // the next update.
    Evaluate(i, previousTime, previousFresh);
  }
  // Every layer saw the triggers of this update; the ones a transition used are now spent.
  for (std::size_t p = 0; p < consumed.size(); ++p)
    if (consumed[p]) values[p] = 0.0f;
  // Handlers come last: they find the bones already in this update's pose, and may change
  // parameters, states or the controller without disturbing the loop over the layers.
  ComposePose();
  WritePose();
  Dispatch();
}

// A state without a clip has weight 0, which lets the layers below show through.
void Animator::Sample(const Playback& p, LayerOutput& out) const {
  if (!p.clip) {
    out.pose = Pose();
    out.weight = 0.0f;
    return;
  }
  p.clip->SamplePose(p.time, out.pose);
  out.weight = 1.0f;
}

void Animator::LayerPose(const LayerRun& run, LayerOutput& out) const {
  if (!run.fading) {
    Sample(run.current, out);
    return;
  }
  // The frozen side is copied: StartFade passes run.frozen as out, and the loop below writes there
  // while it still reads from.
  LayerOutput from;
  if (run.sourceLive)
    Sample(run.source, from);
  else
    from = run.frozen;
  LayerOutput to;
  Sample(run.current, to);
  float a =
      run.fadeDuration > 0.0 ? static_cast<float>(std::clamp(run.fadeElapsed / run.fadeDuration, 0.0, 1.0)) : 1.0f;
  // An empty side contributes no pose, only its share of the weight: fading into an empty state fades
  // the layer out instead of toward the rest pose.
  float w = (1.0f - a) * from.weight + a * to.weight;
  out.weight = w;
  // Nothing to show, as when a fade out of an empty state has just begun, and the division below
  // needs a w above 0. The pose in out is left as it was, since ComposePose skips a weight of 0.
  if (w <= 1e-6f) {
    out.weight = 0.0f;
    return;
  }
  // t is the new side's share of the weight. Two full sides at a = 0.25 give w = 1 and t = 0.25;
  // an empty new side gives w = 0.75 and t = 0; an empty old side gives w = 0.25 and t = 1.
  float t = a * to.weight / w;
  for (std::size_t b = 0; b < kBoneCount; ++b)
    out.pose.rotations[b] = glm::slerp(from.pose.rotations[b], to.pose.rotations[b], t);
  out.pose.height = from.pose.height + (to.pose.height - from.pose.height) * t;
}

// Stacks the layers in order onto a default pose, so a later override layer covers earlier ones as
// far as its mask and weight allow.
void Animator::ComposePose() {
  Pose result;
  const glm::quat identity(1, 0, 0, 0);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto& def = LayerDef(i);
    LayerOutput out;
    LayerPose(layers[i], out);
    float lw = def.weight * out.weight;
    if (lw <= 0.0f) continue;
    for (std::size_t b = 0; b < kBoneCount; ++b) {
      // Mask, layer weight and fade multiply: a mask of 0.5 on a layer of weight 1 that is half
      // faded out gives m = 0.25.
      float m = def.mask[b] * lw;
      if (m <= 0.0f) continue;
      // Override turns the bone toward the layer's rotation; the other mode adds the layer's
      // rotation, scaled by m, on top of what is there, in the bone's own axes. The product is
      // normalised so that rounding does not build up over the layers.
      if (def.blend == LayerBlend::Override)
        result.rotations[b] =
            m >= 1.0f ? out.pose.rotations[b] : glm::slerp(result.rotations[b], out.pose.rotations[b], m);
      else
        result.rotations[b] = glm::normalize(result.rotations[b] * glm::slerp(identity, out.pose.rotations[b], m));
    }
    // Height moves the pelvis, so the pelvis' mask decides how much of it a layer gives.
    float m = def.mask[static_cast<std::size_t>(Bone::Pelvis)] * lw;
    if (m > 0.0f) {
      // The cap keeps an override with m above 1 from overshooting the layer's height.
      if (def.blend == LayerBlend::Override)
        result.height += (out.pose.height - result.height) * std::min(m, 1.0f);
      else
        result.height += out.pose.height * m;
    }
  }
  pose = result;
}

// Uses the Skeleton's bones when there is one, else looks for descendants by bone name. WritePose
// passes over a bone that was not found.
void Animator::RebindBones() {
  bound = true;
  const Skeleton* skeleton = Object().GetComponent<Skeleton>();
  for (std::size_t b = 0; b < kBoneCount; ++b)
    bones[b] = skeleton ? skeleton->BoneObject(static_cast<int>(b)) : Object().FindDescendant(kBones[b].name);
  scale = skeleton ? skeleton->Scale() : 1.0f;
  // Index 0 has to be the pelvis. Without a Skeleton, its position at this moment becomes the rest
  // from which heights are measured.
  if (SceneObject* pelvis = bones[0].Get())
    pelvisRest = skeleton ? skeleton->RestPosition(0) : pelvis->GetTransform().LocalPosition();
}

void Animator::WritePose() {
  for (std::size_t b = 0; b < kBoneCount; ++b)
    if (SceneObject* o = bones[b].Get()) o->GetTransform().SetLocalRotation(pose.rotations[b]);
  // Set from the rest position each time, so offsets do not pile up: height -0.1 at scale 1.5 puts
  // the pelvis 0.15 below rest.
  if (SceneObject* pelvis = bones[0].Get())
    pelvis->GetTransform().SetLocalPosition(pelvisRest + glm::vec3(0.0f, pose.height * scale, 0.0f));
}

// ---- events ---------------------------------------------------------------------------------------

Animator::HandlerId Animator::AddEventHandler(std::string eventName, EventHandler handler, const Behaviour* owner) {
  // owned is kept beside the weak owner because a handler without an owner and one whose owner is
  // gone both look expired.
  Handler h{nextHandler++, std::move(eventName), std::move(handler), owner != nullptr, {}};
  if (owner) h.owner = owner->Life();
  handlers.push_back(std::move(h));
  return handlers.back().id;
}

// An id of 0 marks the entry as removed; Dispatch skips it and erases it after the next delivery.
void Animator::RemoveEventHandler(HandlerId id) {
  // Only marked here: a handler may remove itself or another while events are being delivered.
  for (auto& h : handlers)
    if (h.id == id) h.id = 0;
}

void Animator::Dispatch() {
  if (pending.empty()) return;
  auto keep = controller;    // the events point into its clips, whatever a handler does to this animator
  delivering.swap(pending);  // both keep their capacity, so a frame with events allocates nothing
  for (const ClipEvent* e : delivering) {
    if (!IsActiveAndEnabled()) break;     // a handler switched the animator off: no further events
    std::size_t count = handlers.size();  // handlers added now hear the next event on
    // Goes by index because a handler that adds another can move the vector's storage.
    for (std::size_t i = 0; i < count && i < handlers.size(); ++i) {
      if (handlers[i].id == 0 || handlers[i].name != e->name) continue;
      // An owner may go away during this very delivery, so it is checked before each call.
      if (handlers[i].owned && handlers[i].owner.expired()) continue;
      EventHandler call = handlers[i].call;  // the list may grow while it runs
      if (call) call();
    }
  }
  // Emptied before keep lets go, so no event pointer outlives its clip.
  delivering.clear();
  std::erase_if(handlers, [](const Handler& h) { return h.id == 0 || (h.owned && h.owner.expired()); });
}

// ---- reporting ------------------------------------------------------------------------------------

Animator::LayerStatus Animator::Status(int layer) const {
  LayerStatus s{};
  // No controller or a layer out of range gives a default status instead of an error.
  if (!controller || layer < 0 || layer >= LayerCount()) return s;
  const auto& def = LayerDef(static_cast<std::size_t>(layer));
  const LayerRun& run = layers[static_cast<std::size_t>(layer)];
  // The names are views into the controller and its clips, so a status must not be kept past them.
  s.layer = def.name;
  s.state = def.states[static_cast<std::size_t>(run.current.state)].name;
  s.clip = run.current.clip ? std::string_view(run.current.clip->Name()) : std::string_view();
  s.normalizedTime = Normalized(run.current.clip, run.current.time);
  s.fade = 1.0f;
  if (run.fading) {
    // fadeDuration is above 0 while fading, since StartFade switches at once otherwise.
    s.fade = static_cast<float>(std::clamp(run.fadeElapsed / run.fadeDuration, 0.0, 1.0));
    s.fadingFrom = run.sourceLive ? std::string_view(def.states[static_cast<std::size_t>(run.source.state)].name)
                                  : std::string_view("(blend)");
  }
  return s;
}

std::string_view Animator::CurrentState(int layer) const { return Status(layer).state; }

std::string Animator::StatusLine() const {
  if (!controller) return "(no controller)";
  std::string line;
  for (int i = 0; i < LayerCount(); ++i) {
    LayerStatus s = Status(i);
    if (!line.empty()) line += " | ";
    // A layer reads, for example, Base Walk (walk) 1.25 <- Idle 40%, where 40% is how far the fade
    // away from Idle has come.
    line += fmt::format("{} {}", s.layer, s.state);
    if (!s.clip.empty()) line += fmt::format(" ({}) {:.2f}", s.clip, s.normalizedTime);
    if (!s.fadingFrom.empty()) line += fmt::format(" <- {} {:.0f}%", s.fadingFrom, s.fade * 100.0f);
  }
  if (!Enabled()) line += " [disabled]";
  return line;
}

void Animator::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  // Null without a controller, and then layers and parameters are left out.
  out["controller"] = controller ? nlohmann::json(controller->Name()) : nlohmann::json(nullptr);
  if (!controller) return;
  nlohmann::json ls = nlohmann::json::object();
  for (int i = 0; i < LayerCount(); ++i) {
    LayerStatus s = Status(i);
    nlohmann::json l = {{"state", std::string(s.state)}, {"normalizedTime", Round3(s.normalizedTime)}};
    if (!s.clip.empty()) l["clip"] = std::string(s.clip);
    if (!s.fadingFrom.empty()) {
      l["fadingFrom"] = std::string(s.fadingFrom);
      l["fade"] = Round3(s.fade);
    }
    ls[std::string(s.layer)] = std::move(l);
  }
  out["layers"] = std::move(ls);
  nlohmann::json ps = nlohmann::json::object();
  const auto& params = controller->Parameters();
  // values runs parallel to Parameters(); bools and triggers are shown as true or false.
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].type == ParameterType::Float)
      ps[params[i].name] = values[i];
    else
      ps[params[i].name] = values[i] != 0.0f;
  }
  out["parameters"] = std::move(ps);
}

}  // namespace rb
