// AnimatorController: the immutable state machine shared by every animator that plays it: parameters,
// layers with bone masks, states (a clip, a float-chosen clip among several, or none) and transitions.
// Files are assets/anim/NAME.controller.json (see assets/anim/README.md).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace rb {

// FNV-1a over the name's bytes: the same id on every run and machine.
constexpr std::int32_t AnimParameterHash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<std::int32_t>(h);
}

enum class ParameterType { Bool, Float, Trigger };
const char* ParameterTypeName(ParameterType type);

enum class CompareOp { IsTrue, IsFalse, Greater, Less, GreaterOrEqual, LessOrEqual, Equal, NotEqual, Triggered };

enum class LayerBlend {
  Override,  // replaces the pose below on its masked bones, by layer weight
  Additive   // adds its rotations (relative to rest) on top of the pose below
};

class AnimatorController {
 public:
  struct Parameter {
    std::string name;
    ParameterType type;
    float defaultValue;  // bools and triggers: 0 or 1
    std::int32_t hash;
  };
  struct Condition {
    int parameter;
    CompareOp op;
    float value;  // for the float comparisons
  };
  struct State {
    std::string name;
    std::vector<std::shared_ptr<const AnimationClip>> clips;  // none: the layer shows nothing in this state
    std::vector<int> chooseBy;  // float parameters summed to pick among several clips at entry
    float speed = 1.0f;
  };
  struct Transition {
    bool fromAny = false;
    std::vector<int> from;  // states, when not from any state
    int to = -1;
    std::vector<Condition> conditions;  // all must hold
    std::optional<float> exitTime;      // normalized time of the source state's clip
    float duration = 0.0f;              // cross-fade, seconds
    bool toSelf = false;                // a from-any transition may restart its own target
  };
  struct Layer {
    std::string name;
    LayerBlend blend = LayerBlend::Override;
    float weight = 1.0f;
    std::array<float, kBoneCount> mask{};  // per bone 0..1
    int defaultState = 0;
    std::vector<State> states;
    std::vector<Transition> transitions;  // from-any ones first, then the rest, each in file order
  };

  using ClipLookup = std::function<std::shared_ptr<const AnimationClip>(std::string_view)>;

  // `source` names the file in messages; throws AnimationLoadError.
  static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& doc, std::string name,
                                                            const std::string& source, const ClipLookup& clips);

  const std::string& Name() const { return name; }
  const std::vector<Parameter>& Parameters() const { return parameters; }
  const std::vector<Layer>& Layers() const { return layers; }
  int FindParameter(std::string_view parameterName) const;  // -1 when unknown
  int FindParameter(std::int32_t hash) const;
  int FindLayer(std::string_view layerName) const;
  int FindState(int layer, std::string_view stateName) const;
  // The clip a state plays for the given parameter values (null for an empty state).
  const AnimationClip* ChooseClip(const State& state, const std::vector<float>& values) const;

 private:
  std::string name;
  std::vector<Parameter> parameters;
  std::vector<Layer> layers;
};

}  // namespace rb
