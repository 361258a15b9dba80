/*
 * Turns a JSON description of an animation state machine into an immutable controller and answers
 * lookups on it. FromJson resolves names to indices as it reads, so parameters must come before
 * layers, and a layer's states before its default and transitions. Each nested AnimJson made with
 * At narrows the place an error is reported for, and the code after a Fail call relies on Fail not
 * returning. The result holds definitions only: an Animator keeps the current values itself and
 * passes them to ChooseClip, which picks the clip for a state.
 */
#include "engine/anim/AnimatorController.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimJson.h"

namespace rb {

// Gives the same spelling that FromJson accepts for 'type'. The strings are literals, so the
// pointer stays valid for the whole run.
const char* ParameterTypeName(ParameterType type) {
  switch (type) {
    case ParameterType::Bool:
      return "bool";
    case ParameterType::Float:
      return "float";
    case ParameterType::Trigger:
      return "trigger";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "?";
}

namespace {

// Used both to refuse a state of this name and to recognise the wildcard in 'from', so the two
// checks cannot drift apart.
constexpr std::string_view kAnyState = "Any";

// Builds the source part of a transition's error label. It runs before 'from' has been validated,
// so it must accept any JSON: a string is returned as it is, ["Idle", 3] becomes "Idle,?", and a
// number or an object becomes "?".
std::string DescribeFrom(const nlohmann::json& from) {
  if (from.is_string()) return from.get<std::string>();
  if (from.is_array()) {
    std::string s;
    for (const auto& f : from) s += (s.empty() ? "" : ",") + (f.is_string() ? f.get<std::string>() : std::string("?"));
    return s;
  }
  return "?";
}

// Fills the layer's per-bone weights from one of three forms: "all" or no mask gives every bone 1,
// a list gives its bones 1, and an object gives each named bone its own weight. {"Head": 0.5}, if
// Head is a bone, leaves every other bone at 0.
void ReadMask(const AnimJson& at, const nlohmann::json& layerDoc, AnimatorController::Layer& layer) {
  auto it = layerDoc.find("mask");
  if (it == layerDoc.end() || (it->is_string() && it->get<std::string>() == "all")) {
    layer.mask.fill(1.0f);
    return;
  }
  AnimJson mask = at.At("mask");
  // Translates a bone name to its slot in the mask. The negative result for an unknown name has to
  // be stopped here, since the cast would turn it into a huge index.
  auto bone = [&](const std::string& boneName) {
    int index = BoneIndex(boneName);
    if (index < 0) mask.Fail(fmt::format("'{}' is not a bone of the skeleton", boneName));
    return static_cast<std::size_t>(index);
  };
  // Clears all weights first, because the list and object forms write only the bones they mention.
  layer.mask.fill(0.0f);
  if (it->is_array()) {
    for (const auto& b : *it) layer.mask[bone(mask.StringValue(b, "a bone name"))] = 1.0f;
  } else if (it->is_object()) {
    for (auto b = it->begin(); b != it->end(); ++b) {
      double w = mask.NumberValue(*b, fmt::format("the weight of '{}'", b.key()));
      if (w < 0.0 || w > 1.0) mask.Fail(fmt::format("the weight of '{}' must be between 0 and 1", b.key()));
      layer.mask[bone(b.key())] = static_cast<float>(w);
    }
  } else {
    mask.Fail("must be \"all\", a list of bone names or an object of bone name to weight");
  }
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const nlohmann::json& doc,
                                                                       std::string controllerName,
                                                                       const std::string& source,
                                                                       const ClipLookup& clips) {
  // Built through a non-const pointer and handed out as pointer-to-const at the end, so callers
  // can share it but not alter it.
  auto c = std::make_shared<AnimatorController>();
  c->name = std::move(controllerName);
  AnimJson file(source);
  file.ExpectObject(doc, {"parameters", "layers"});

  const auto& params = file.Required(doc, "parameters");
  if (!params.is_array()) file.Fail("'parameters' must be an array");
  for (std::size_t i = 0; i < params.size(); ++i) {
    AnimJson at = file.At(fmt::format("parameter {}", i + 1));
    const auto& p = params[i];
    at.ExpectObject(p, {"name", "type", "default"});
    Parameter param;
    param.name = at.String(p, "name");
    // From here on errors name the parameter rather than its position, which is all that was known
    // until 'name' had been read. Layers, states and transitions switch labels the same way.
    at = file.At(fmt::format("parameter '{}'", param.name));
    std::string type = at.String(p, "type");
    if (type == "bool")
      param.type = ParameterType::Bool;
    else if (type == "float")
      param.type = ParameterType::Float;
    else if (type == "trigger")
      param.type = ParameterType::Trigger;
    else
      at.Fail(fmt::format("type '{}' is not bool, float or trigger", type));
    param.defaultValue = 0.0f;
    // Floats take a number and bools take true or false, stored as 1 or 0 since all parameter
    // values are floats. A trigger with any 'default' is refused, even false.
    if (auto d = p.find("default"); d != p.end()) {
      if (param.type == ParameterType::Float)
        param.defaultValue = static_cast<float>(at.NumberValue(*d, "'default'"));
      else if (param.type == ParameterType::Bool && d->is_boolean())
        param.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
      else
        at.Fail(param.type == ParameterType::Bool ? "'default' must be true or false" : "a trigger has no default");
    }
    param.hash = AnimParameterHash(param.name);
    // Compares with the parameters accepted so far. Two different names can hash to the same id,
    // and the lookup by id would then always find the earlier one, so such a pair is refused at
    // load.
    for (const auto& other : c->parameters) {
      if (other.name == param.name) at.Fail("is declared twice");
      if (other.hash == param.hash) at.Fail(fmt::format("has the same id as '{}'; rename one", other.name));
    }
    // The position in this vector is the parameter's index, which conditions and 'chooseBy' store.
    // Reordering the vector later would point them at the wrong parameters.
    c->parameters.push_back(std::move(param));
  }

  const auto& layers = file.Required(doc, "layers");
  if (!layers.is_array() || layers.empty()) file.Fail("'layers' must be a non-empty array");
  for (std::size_t li = 0; li < layers.size(); ++li) {
    const auto& ld = layers[li];
    AnimJson at = file.At(fmt::format("layer {}", li + 1));
    at.ExpectObject(ld, {"name", "blend", "weight", "mask", "default", "states", "transitions"});
    Layer layer;
    layer.name = at.String(ld, "name");
    at = file.At(fmt::format("layer '{}'", layer.name));
    // The layer being read joins the controller only at the end of the loop, so this search sees
    // just the earlier layers.
    if (c->FindLayer(layer.name) >= 0) at.Fail("is declared twice");
    std::string blend = ld.contains("blend") ? at.String(ld, "blend") : "override";
    if (blend == "override")
      layer.blend = LayerBlend::Override;
    else if (blend == "additive")
      layer.blend = LayerBlend::Additive;
    else
      at.Fail(fmt::format("blend '{}' is not override or additive", blend));
    layer.weight = static_cast<float>(at.Number(ld, "weight", 1.0));
    if (layer.weight < 0.0f || layer.weight > 1.0f) at.Fail("'weight' must be between 0 and 1");
    ReadMask(at, ld, layer);

    const auto& states = at.Required(ld, "states");
    if (!states.is_array() || states.empty()) at.Fail("'states' must be a non-empty array");
    for (std::size_t si = 0; si < states.size(); ++si) {
      const auto& sd = states[si];
      AnimJson sat = at.At(fmt::format("state {}", si + 1));
      sat.ExpectObject(sd, {"name", "clip", "clips", "chooseBy", "speed"});
      State state;
      state.name = sat.String(sd, "name");
      sat = at.At(fmt::format("state '{}'", state.name));
      // A state with this name could not be told from the wildcard when a transition's 'from' is
      // read.
      if (state.name == kAnyState) sat.Fail("'Any' is reserved for transitions from any state");
      for (const auto& other : layer.states)
        if (other.name == state.name) sat.Fail("is declared twice");
      if (sd.contains("clip") && sd.contains("clips")) sat.Fail("has both 'clip' and 'clips'");
      // Gathers 'clip' and 'clips' into one list so both are looked up alike. With neither key the
      // list stays empty and the state is valid but plays no clip.
      std::vector<std::string> clipNames;
      if (sd.contains("clip")) clipNames.push_back(sat.String(sd, "clip"));
      if (auto cl = sd.find("clips"); cl != sd.end()) {
        if (!cl->is_array() || cl->size() < 2) sat.Fail("'clips' must list at least two clips");
        for (const auto& n : *cl) clipNames.push_back(sat.StringValue(n, "a clip name"));
      }
      for (const auto& clipName : clipNames) {
        // An empty lookup function counts as finding nothing, so without one only a document whose
        // states name no clips can load.
        auto clip = clips ? clips(clipName) : nullptr;
        if (!clip) sat.Fail(fmt::format("unknown clip '{}'", clipName));
        // Clips keep the order of the file, and ChooseClip counts in that order: a chooser sum of
        // 0 picks the first one listed.
        state.clips.push_back(std::move(clip));
      }
      if (auto by = sd.find("chooseBy"); by != sd.end()) {
        if (state.clips.size() < 2) sat.Fail("'chooseBy' needs several 'clips' to choose from");
        std::vector<std::string> byNames;
        if (by->is_string())
          byNames.push_back(by->get<std::string>());
        else if (by->is_array())
          for (const auto& n : *by) byNames.push_back(sat.StringValue(n, "a 'chooseBy' parameter"));
        else
          sat.Fail("'chooseBy' must be a float parameter or a list of them");
        // Resolves each chooser to a parameter index and insists on floats, since the values are
        // added up as numbers. A name listed twice is added twice.
        for (const auto& n : byNames) {
          int p = c->FindParameter(n);
          if (p < 0) sat.Fail(fmt::format("'chooseBy' names unknown parameter '{}'", n));
          if (c->parameters[static_cast<std::size_t>(p)].type != ParameterType::Float)
            sat.Fail(fmt::format("'chooseBy' parameter '{}' is not a float", n));
          state.chooseBy.push_back(p);
        }
      } else if (state.clips.size() > 1) {
        sat.Fail("several 'clips' need 'chooseBy' to pick one");
      }
      state.speed = static_cast<float>(sat.Number(sd, "speed", 1.0));
      // Tested after narrowing to float, so a tiny positive number that rounds to 0 is refused as
      // well.
      if (state.speed <= 0.0f || state.speed > 10.0f) sat.Fail("'speed' must be above 0 and at most 10");
      layer.states.push_back(std::move(state));
    }
    // Defined once the states are complete, so the default and the transitions may name any state
    // whatever the order in the file, and the indices it returns are final.
    auto findState = [&](const std::string& stateName) {
      for (std::size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == stateName) return static_cast<int>(i);
      return -1;
    };
    if (ld.contains("default")) {
      std::string d = at.String(ld, "default");
      layer.defaultState = findState(d);
      if (layer.defaultState < 0) at.Fail(fmt::format("default state '{}' is not one of its states", d));
    }

    // Kept apart while reading so that the transitions from any state can be placed ahead of the
    // rest, wherever the file lists them.
    std::vector<Transition> fromAny, fromStates;
    if (auto ts = ld.find("transitions"); ts != ld.end()) {
      if (!ts->is_array()) at.Fail("'transitions' must be an array");
      for (std::size_t ti = 0; ti < ts->size(); ++ti) {
        const auto& td = (*ts)[ti];
        AnimJson tat = at.At(fmt::format("transition {}", ti + 1));
        tat.ExpectObject(td, {"from", "to", "when", "exitTime", "duration", "toSelf"});
        std::string to = tat.String(td, "to");
        tat = at.At(fmt::format("transition {} ({} -> {})", ti + 1, DescribeFrom(tat.Required(td, "from")), to));
        Transition t;
        t.to = findState(to);
        if (t.to < 0) tat.Fail(fmt::format("target '{}' is not a state of this layer", to));
        // operator[] on a const JSON object needs the key to exist, and the Required call in the
        // label above has already asked for it.
        const auto& from = td["from"];
        std::vector<std::string> fromNames;
        if (from.is_string())
          fromNames.push_back(from.get<std::string>());
        else if (from.is_array() && !from.empty())
          for (const auto& f : from) fromNames.push_back(tat.StringValue(f, "a 'from' state"));
        else
          tat.Fail("'from' must be a state, a list of states, or \"Any\"");
        // For the wildcard, 'from' stays empty and only fromAny is set. A one-element list holding
        // "Any" means the same as the plain string, while mixing it with state names is refused as
        // ambiguous.
        for (const auto& f : fromNames) {
          if (f == kAnyState) {
            if (fromNames.size() > 1) tat.Fail("'Any' cannot be listed with other states");
            t.fromAny = true;
            continue;
          }
          int s = findState(f);
          if (s < 0) tat.Fail(fmt::format("source '{}' is not a state of this layer", f));
          t.from.push_back(s);
        }
        if (auto when = td.find("when"); when != td.end()) {
          if (!when->is_array()) tat.Fail("'when' must be an array of conditions");
          for (std::size_t ci = 0; ci < when->size(); ++ci) {
            const auto& cd = (*when)[ci];
            AnimJson cat = tat.At(fmt::format("condition {}", ci + 1));
            cat.ExpectObject(cd, {"param", "is", "op", "value"});
            std::string pn = cat.String(cd, "param");
            int p = c->FindParameter(pn);
            if (p < 0) cat.Fail(fmt::format("unknown parameter '{}'", pn));
            const Parameter& param = c->parameters[static_cast<std::size_t>(p)];
            // Starts as a trigger condition, which is complete as it stands. The bool and float
            // cases below replace the operator, and float also fills in the value to compare with.
            Condition cond{p, CompareOp::Triggered, 0.0f};
            switch (param.type) {
              case ParameterType::Trigger:
                // Counting the keys catches leftovers from another type: a trigger has 'param'
                // alone, a bool exactly 'param' and 'is'.
                if (cd.size() != 1) cat.Fail(fmt::format("trigger '{}' takes no 'is', 'op' or 'value'", pn));
                break;
              case ParameterType::Bool: {
                auto is = cd.find("is");
                if (is == cd.end() || !is->is_boolean() || cd.size() != 2)
                  cat.Fail(fmt::format("bool '{}' needs \"is\": true or false, and nothing else", pn));
                cond.op = is->get<bool>() ? CompareOp::IsTrue : CompareOp::IsFalse;
                break;
              }
              case ParameterType::Float: {
                if (cd.contains("is")) cat.Fail(fmt::format("float '{}' takes 'op' and 'value', not 'is'", pn));
                std::string op = cat.String(cd, "op");
                if (op == ">")
                  cond.op = CompareOp::Greater;
                else if (op == "<")
                  cond.op = CompareOp::Less;
                else if (op == ">=")
                  cond.op = CompareOp::GreaterOrEqual;
                else if (op == "<=")
                  cond.op = CompareOp::LessOrEqual;
                else if (op == "==")
                  cond.op = CompareOp::Equal;
                else if (op == "!=")
                  cond.op = CompareOp::NotEqual;
                else
                  cat.Fail(fmt::format("'op' '{}' is not one of > < >= <= == !=", op));
                cond.value = static_cast<float>(cat.Number(cd, "value"));
                break;
              }
            }
            t.conditions.push_back(cond);
          }
        }
        // Normalized time counts clip lengths, so 1 is the end of the first pass and 2.5 is
        // halfway through the third. That needs a clip to measure by, hence every source state
        // must have one.
        if (td.contains("exitTime")) {
          double e = tat.Number(td, "exitTime");
          if (e < 0.0 || e > 100.0) tat.Fail("'exitTime' must be between 0 and 100 (normalized time)");
          if (t.fromAny) tat.Fail("a transition from any state cannot have an exit time");
          for (int s : t.from)
            if (layer.states[static_cast<std::size_t>(s)].clips.empty())
              tat.Fail(fmt::format("'{}' plays no clip, so it has no exit time",
                                   layer.states[static_cast<std::size_t>(s)].name));
          t.exitTime = static_cast<float>(e);
        }
        if (t.conditions.empty() && !t.exitTime)
          tat.Fail("has neither conditions ('when') nor an 'exitTime', so it would fire at once");
        t.duration = static_cast<float>(tat.Number(td, "duration", 0.0));
        if (t.duration < 0.0f || t.duration > 10.0f) tat.Fail("'duration' must be between 0 and 10 seconds");
        t.toSelf = tat.Bool(td, "toSelf", false);
        (t.fromAny ? fromAny : fromStates).push_back(std::move(t));
      }
    }
    // Any-state transitions first, then the others, each group in file order. Idle->Walk,
    // Any->Hit, Walk->Idle is stored as Any->Hit, Idle->Walk, Walk->Idle, so a scan from the front
    // meets Any->Hit first.
    layer.transitions = std::move(fromAny);
    layer.transitions.insert(layer.transitions.end(), fromStates.begin(), fromStates.end());
    c->layers.push_back(std::move(layer));
  }
  return c;
}

// Exact, case-sensitive match by linear search; -1 when there is none, which callers must check
// before indexing.
int AnimatorController::FindParameter(std::string_view parameterName) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameterName) return static_cast<int>(i);
  return -1;
}

// At most one parameter can match, because FromJson refuses two with the same id.
int AnimatorController::FindParameter(std::int32_t hash) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].hash == hash) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindLayer(std::string_view layerName) const {
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == layerName) return static_cast<int>(i);
  return -1;
}

// A layer index outside the range gives -1, the same answer as an unknown state name.
int AnimatorController::FindState(int layer, std::string_view stateName) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<std::size_t>(layer)].states;
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

// Returns null for a state without clips, and the first clip when there is no choice to make.
// `values` must hold one entry per parameter, as the stored indices are not checked against it.
// The pointer is borrowed from the state, so it must not outlive the controller.
const AnimationClip* AnimatorController::ChooseClip(const State& state, const std::vector<float>& values) const {
  if (state.clips.empty()) return nullptr;
  if (state.clips.size() == 1 || state.chooseBy.empty()) return state.clips.front().get();
  // The chooser floats are summed: a fighter writes only the one of its weapon (the mace writes "Mace"
  // but fires the sword's trigger), so the others stay 0, and a fresh uniform draw added to anything
  // stays uniform once wrapped into the clip count.
  double sum = 0.0;
  for (int p : state.chooseBy) sum += values[static_cast<std::size_t>(p)];
  auto n = static_cast<long long>(state.clips.size());
  // The clamp keeps the sum within what llround can return as a long long. Rounding goes to the
  // nearest whole number with halves away from zero: with 3 clips, 2.4 picks index 2 and 2.5
  // becomes 3, which wraps to 0.
  long long index = std::llround(std::clamp(sum, -1e9, 1e9)) % n;
  // The remainder of a negative number is negative or zero in C++: with 3 clips, -1 gives -1, and
  // adding 3 makes it index 2.
  if (index < 0) index += n;
  return state.clips[static_cast<std::size_t>(index)].get();
}

}  // namespace rb
