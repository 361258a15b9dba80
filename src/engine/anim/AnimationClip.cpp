/*
 * Builds keyframed clips from JSON or code and samples them at a time. Loading checks each value
 * before it goes in through the Add methods, which do not check times themselves. Sampling first
 * wraps the time into the clip, then finds the keys on either side and blends them. CollectEvents
 * works on unwrapped time instead, because it needs to know how many loops a span crossed. Keys
 * must be in increasing time, since the searches are binary.
 */
#include "engine/anim/AnimationClip.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/anim/AnimJson.h"
#include "engine/anim/AnimationLoadError.h"
#include "engine/core/Transform.h"

namespace rb {

AnimationClip::AnimationClip(std::string n, double len, bool lp) : name(std::move(n)), length(len), loop(lp) {}

namespace {

// Checks a key's time against the clip and the key before it.
void CheckKeyTime(const AnimJson& at, double t, double previous, bool first, double length) {
  // The last key may sit a rounding error past the end. NaN from a file cannot reach this test, as
  // NumberValue refuses it.
  if (t < 0.0 || t > length + 1e-9) at.Fail(fmt::format("time {} is outside the clip's 0..{} s", t, length));
  // Equal times are refused too: the samplers divide by the gap between two keys.
  if (!first && t <= previous) at.Fail(fmt::format("time {} is not after the previous key's {}", t, previous));
}

}  // namespace

AnimationClip AnimationClip::FromJson(const nlohmann::json& doc, std::string clipName, const std::string& source) {
  AnimJson file(source);
  file.ExpectObject(doc, {"length", "loop", "bones", "height", "events"});
  double length = file.Number(doc, "length");
  if (length < kMinLength || length > 600.0)
    file.Fail(fmt::format("'length' must be between {} and 600 seconds, not {}", kMinLength, length));
  AnimationClip clip(std::move(clipName), length, file.Bool(doc, "loop", false));

  if (auto it = doc.find("bones"); it != doc.end()) {
    if (!it->is_object()) file.Fail("'bones' must be an object of bone name to keys");
    for (auto b = it->begin(); b != it->end(); ++b) {
      AnimJson bone = file.At(fmt::format("bone '{}'", b.key()));
      int index = BoneIndex(b.key());
      // AddRotationKey uses the index on the tracks array without a check, so a negative one has
      // to stop here.
      if (index < 0) bone.Fail("no such bone in the skeleton");
      if (!b->is_array() || b->empty()) bone.Fail("keys must be a non-empty array of [time, x, y, z]");
      double previous = 0.0;
      for (std::size_t k = 0; k < b->size(); ++k) {
        // Keys are counted from 1 in messages: index 0 is reported as key 1.
        AnimJson key = bone.At(fmt::format("key {}", k + 1));
        const auto& row = (*b)[k];
        if (!row.is_array() || row.size() != 4) key.Fail("must be [time, x, y, z] (seconds, then degrees)");
        double t = key.NumberValue(row[0], "the time");
        double x = key.NumberValue(row[1], "the x angle");
        double y = key.NumberValue(row[2], "the y angle");
        double z = key.NumberValue(row[3], "the z angle");
        CheckKeyTime(key, t, previous, k == 0, length);
        previous = t;
        clip.AddRotationKey(index, t,
                            EulerDegrees(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
      }
    }
  }

  if (auto it = doc.find("height"); it != doc.end()) {
    AnimJson height = file.At("height");
    if (!it->is_array() || it->empty()) height.Fail("must be a non-empty array of [time, metres]");
    double previous = 0.0;
    for (std::size_t k = 0; k < it->size(); ++k) {
      AnimJson key = height.At(fmt::format("key {}", k + 1));
      const auto& row = (*it)[k];
      if (!row.is_array() || row.size() != 2) key.Fail("must be [time, metres]");
      double t = key.NumberValue(row[0], "the time");
      double y = key.NumberValue(row[1], "the height");
      if (std::abs(y) > 2.0) key.Fail(fmt::format("height {} m is beyond 2 m from the rest height", y));
      CheckKeyTime(key, t, previous, k == 0, length);
      previous = t;
      clip.AddHeightKey(t, static_cast<float>(y));
    }
  }

  if (auto it = doc.find("events"); it != doc.end()) {
    if (!it->is_array()) file.Fail("'events' must be an array of {\"time\", \"name\"}");
    for (std::size_t k = 0; k < it->size(); ++k) {
      AnimJson ev = file.At(fmt::format("event {}", k + 1));
      const auto& e = (*it)[k];
      ev.ExpectObject(e, {"time", "name"});
      double t = ev.Number(e, "time");
      std::string eventName = ev.String(e, "name");
      if (t < 0.0 || t > length + 1e-9)
        ev.Fail(fmt::format("'{}' at {} s is outside the clip's 0..{} s", eventName, t, length));
      // Events may be listed in any order, unlike keys: AddEvent sorts them in.
      clip.AddEvent(t, std::move(eventName));
    }
  }
  return clip;
}

AnimationClip AnimationClip::LoadFile(const std::filesystem::path& file) {
  AnimJson at(file.string());
  // The full path goes into messages and the stem becomes the name: assets/anim/Walk.json gives
  // Walk.
  return FromJson(at.Parse(AnimJson::ReadFile(file)), file.stem().string(), file.string());
}

void AnimationClip::AddRotationKey(int bone, double time, const glm::quat& rotation) {
  // Normalised because slerp expects unit quaternions.
  tracks[static_cast<std::size_t>(bone)].push_back({time, glm::normalize(rotation)});
}

void AnimationClip::AddHeightKey(double time, float offset) { heights.push_back({time, offset}); }

void AnimationClip::AddEvent(double time, std::string eventName) {
  ClipEvent e{time, std::move(eventName)};
  // upper_bound lands after events of equal time, which keeps ties in insertion order.
  auto at = std::upper_bound(events.begin(), events.end(), e.time,
                             [](double t, const ClipEvent& other) { return t < other.time; });
  events.insert(at, std::move(e));
}

double AnimationClip::Wrap(double time) const {
  if (loop) {
    // fmod keeps the sign of its input: with a length of 2, 5.0 gives 1.0, while -0.5 stays -0.5
    // and then becomes 1.5.
    double w = std::fmod(time, length);
    return w < 0.0 ? w + length : w;
  }
  return std::clamp(time, 0.0, length);
}

glm::quat AnimationClip::SampleRotation(int bone, double time) const { return RotationAt(bone, Wrap(time)); }

glm::quat AnimationClip::RotationAt(int bone, double t) const {
  const auto& keys = tracks[static_cast<std::size_t>(bone)];
  if (keys.empty()) return glm::quat(1, 0, 0, 0);
  if (t <= keys.front().time) return keys.front().rotation;
  // The last key holds until the clip ends, also in a loop: nothing blends it back into the first
  // key.
  if (t >= keys.back().time) return keys.back().rotation;
  // The two tests above leave t strictly between the first and last key, so next is neither begin
  // nor end and prev exists.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const RotationKey& k) { return v < k.time; });
  auto prev = next - 1;
  // Keys at 0.2 and 0.6 with t = 0.3 give a = 0.25.
  float a = static_cast<float>((t - prev->time) / (next->time - prev->time));
  return glm::slerp(prev->rotation, next->rotation, a);
}

float AnimationClip::SampleHeight(double time) const { return HeightAt(Wrap(time)); }

// Same search as RotationAt but with linear blending; without keys the offset is 0, which is the
// rest height.
float AnimationClip::HeightAt(double t) const {
  if (heights.empty()) return 0.0f;
  if (t <= heights.front().time) return heights.front().offset;
  if (t >= heights.back().time) return heights.back().offset;
  auto next =
      std::upper_bound(heights.begin(), heights.end(), t, [](double v, const HeightKey& k) { return v < k.time; });
  auto prev = next - 1;
  float a = static_cast<float>((t - prev->time) / (next->time - prev->time));
  return prev->offset + (next->offset - prev->offset) * a;
}

void AnimationClip::SamplePose(double time, Pose& out) const {
  // Every track reads the clip at the same wrapped time: it is worked out once for the pose.
  const double t = Wrap(time);
  for (std::size_t b = 0; b < kBoneCount; ++b) out.rotations[b] = RotationAt(static_cast<int>(b), t);
  out.height = HeightAt(t);
}

// The pointers put into out refer to this clip's own events, so they hold only while the clip
// lives and gains no event.
bool AnimationClip::CollectEvents(double from, double to, bool includeFrom, std::vector<const ClipEvent*>& out) const {
  // A backward span raises nothing and counts as complete.
  if (events.empty() || to < from) return true;
  // Both ends shift by a hair, so that an event that summed frame times land a rounding error short of
  // is still raised in the update that reaches it; the spans still tile, so nothing is raised twice.
  constexpr double kEps = 1e-9;
  auto due = [&](double t) { return (includeFrom ? t >= from - kEps : t > from + kEps) && t <= to + kEps; };
  if (!loop) {
    for (const auto& e : events)
      if (due(e.time)) out.push_back(&e);
    return true;
  }
  // Pass k places an event at k * length + its time. With length 1, events at 0 and 0.5, and a
  // span from 0.9 to 2.1, passes 0 to 2 are tried and the events at 1.0, 1.5 and 2.0 are due.
  double first = std::floor((from - kEps) / length);
  double last = std::floor((to + kEps) / length);
  bool complete = last - first <= kMaxPasses;
  // A span that is too long keeps its earliest passes and drops the rest, which bounds the work of
  // one call.
  if (!complete) last = first + kMaxPasses;
  for (double k = first; k <= last; k += 1.0)
    for (const auto& e : events)
      if (due(k * length + e.time)) out.push_back(&e);
  return complete;
}

}  // namespace rb
