// AnimationClip: keyframed local bone rotations and the pelvis' height, sampled with slerp, with a loop
// flag and named events at times. Files are assets/anim/NAME.json (see assets/anim/README.md).
#pragma once

#include <array>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Pose.h"

namespace rb {

struct ClipEvent {
  double time;       // seconds into the clip
  std::string name;  // delivered to the handlers registered under this name
};

class AnimationClip {
 public:
  struct RotationKey {
    double time;
    glm::quat rotation;
  };
  struct HeightKey {
    double time;
    float offset;
  };

  static constexpr double kMinLength = 0.01;  // shorter clips would loop thousands of times a frame

  AnimationClip(std::string name, double length, bool loop);

  // `source` names the file in messages; throws AnimationLoadError.
  static AnimationClip FromJson(const nlohmann::json& doc, std::string name, const std::string& source);
  static AnimationClip LoadFile(const std::filesystem::path& file);  // the clip is named after the file

  // Building in code; keys of one bone must come in increasing time inside [0, length].
  void AddRotationKey(int bone, double time, const glm::quat& rotation);
  void AddHeightKey(double time, float offset);
  void AddEvent(double time, std::string eventName);  // kept sorted by time, ties in insertion order

  const std::string& Name() const { return name; }
  double Length() const { return length; }
  bool Loop() const { return loop; }
  bool Animates(int bone) const { return !tracks[static_cast<std::size_t>(bone)].empty(); }
  const std::vector<ClipEvent>& Events() const { return events; }

  // Clip time is unwrapped: a looping clip wraps it, a one-shot holds its ends. Unkeyed bones rest.
  glm::quat SampleRotation(int bone, double time) const;
  float SampleHeight(double time) const;
  void SamplePose(double time, Pose& out) const;

  // Appends the events whose times lie in (from, to] of unwrapped clip time ([from, to] when
  // `includeFrom`), once per pass and in clip order, also across several loops. Returns false when the
  // span held more than kMaxPasses loops, which were cut short.
  static constexpr int kMaxPasses = 1000;
  bool CollectEvents(double from, double to, bool includeFrom, std::vector<const ClipEvent*>& out) const;

 private:
  double Wrap(double time) const;
  glm::quat RotationAt(int bone, double wrapped) const;  // SampleRotation at an already wrapped time
  float HeightAt(double wrapped) const;

  std::string name;
  double length;
  bool loop;
  std::array<std::vector<RotationKey>, kBoneCount> tracks;
  std::vector<HeightKey> heights;
  std::vector<ClipEvent> events;
};

}  // namespace rb
