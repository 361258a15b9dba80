/*
 * Turns an authored clip into a JSON document. The chained setters only store beats, a cycle
 * function, events and flags; the work happens in ToJson, which takes the times from SampleTimes,
 * asks PoseAt for the whole pose at each, and writes a track per chosen bone, a pelvis height
 * track and the sorted events. A cycle function takes the place of the beats' poses when both are
 * set, though the beats still add sample times.
 */
#include "animgen/ClipBuilder.h"

#include <algorithm>
#include <cmath>

namespace rb::animgen {

namespace {

constexpr double kStep = 0.05;  // bake rate: 20 keys a second between beats

// Dividing by the scale (not multiplying by the unit) lands on the double that prints as "12.3".
double Round(double v, double scale) {
  double r = std::round(v * scale) / scale;
  return r == 0.0 ? 0.0 : r;  // no "-0" in the files
}

// Every curve runs from 0 to 1, so segments meet at their beats. At u = 0.25 Smooth gives 0.156,
// In 0.0625, Out 0.4375 and Linear 0.25.
double Apply(Ease e, double u) {
  switch (e) {
    case Ease::Smooth:
      return u * u * (3.0 - 2.0 * u);
    case Ease::In:
      return u * u;
    case Ease::Out:
      return 1.0 - (1.0 - u) * (1.0 - u);
    case Ease::Linear:
      return u;
  }
  return u;
}

float Radians(float deg) { return deg * 3.14159265358979f / 180.0f; }

}  // namespace

BodyPose BodyPose::With(std::initializer_list<std::pair<Bone, glm::vec3>> changes) const {
  BodyPose p = *this;
  for (const auto& [bone, euler] : changes) p[bone] = euler;
  return p;
}

// Finds how far each leg reaches below the pelvis from its thigh and shin pitch, which add down
// the chain, and returns the longer reach minus that of a straight leg. With a level pelvis that
// is 0 for straight legs and negative for bent ones. The foot bones play no part.
float GroundedHeight(const BodyPose& pose) {
  float pelvisPitch = pose[Bone::Pelvis].x;
  float roll = Radians(pose[Bone::Pelvis].z);
  auto need = [&](Bone thigh, Bone shin, float hipSide) {
    float a = Radians(pelvisPitch + pose[thigh].x);
    float k = Radians(pose[shin].x);
    float spread = std::cos(Radians(pose[thigh].z));
    float extent =
        (kBones[IndexOf(thigh)].length * std::cos(a) + kBones[IndexOf(shin)].length * std::cos(a + k)) * spread;
    // A rolled pelvis lifts one hip and lowers the other.
    float hipLift = hipSide * std::abs(kBones[IndexOf(thigh)].restOffset.x) * std::sin(roll);
    return extent - hipLift;
  };
  float standing = kBones[IndexOf(Bone::ThighL)].length + kBones[IndexOf(Bone::ShinL)].length;
  float lowest = std::max(need(Bone::ThighL, Bone::ShinL, 1.0f), need(Bone::ThighR, Bone::ShinR, -1.0f));
  return lowest - standing;
}

ClipBuilder::ClipBuilder(std::string n, double len, bool lp) : name(std::move(n)), length(len), loop(lp) {
  for (std::size_t i = 0; i < kBoneCount; ++i) written.push_back(static_cast<Bone>(i));
}

ClipBuilder& ClipBuilder::Bones(std::vector<Bone> w) {
  written = std::move(w);
  return *this;
}

// Beats must be added in order of time: PoseAt takes the first and last as the clip's ends and
// searches forward between them.
ClipBuilder& ClipBuilder::Beat(double time, const BodyPose& pose, Ease ease) {
  beats.push_back({time, pose, ease});
  return *this;
}

ClipBuilder& ClipBuilder::Cycle(std::function<BodyPose(double)> pose) {
  cycle = std::move(pose);
  return *this;
}

ClipBuilder& ClipBuilder::Grounded() {
  grounded = true;
  return *this;
}

ClipBuilder& ClipBuilder::Event(double time, std::string eventName) {
  events.emplace_back(time, std::move(eventName));
  return *this;
}

BodyPose ClipBuilder::PoseAt(double time) const {
  if (cycle) return cycle(time / length);
  if (beats.empty()) return {};
  if (time <= beats.front().time) return beats.front().pose;
  if (time >= beats.back().time) return beats.back().pose;
  // The checks above leave a time strictly between the first and last beats, so the search stops
  // inside the list and the divisor below is above zero.
  std::size_t next = 1;
  while (beats[next].time < time) ++next;
  const Key& a = beats[next - 1];
  const Key& b = beats[next];
  float u = static_cast<float>(Apply(b.ease, (time - a.time) / (b.time - a.time)));
  BodyPose p;
  for (std::size_t i = 0; i < kBoneCount; ++i) p.bones[i] = a.pose.bones[i] + (b.pose.bones[i] - a.pose.bones[i]) * u;
  p.height = a.pose.height + (b.pose.height - a.pose.height) * u;
  return p;
}

std::vector<double> ClipBuilder::SampleTimes() const {
  std::vector<double> times;
  int steps = static_cast<int>(std::round(length / kStep));
  for (int i = 0; i <= steps; ++i) times.push_back(std::min(i * kStep, length));
  times.push_back(length);
  for (const auto& b : beats) times.push_back(b.time);
  // Rounded before sorting, so that a beat and a grid point at the same millisecond compare equal
  // and merge below.
  for (auto& t : times) t = Round(t, 1000);
  std::sort(times.begin(), times.end());
  // A grid point right beside a beat adds nothing but noise.
  std::vector<double> out;
  for (double t : times) {
    if (!out.empty() && t - out.back() < 0.015) {
      // A beat wins over its grid neighbour: a beat at 0.46 replaces 0.45, while 0.35 is dropped
      // after a beat at 0.34.
      bool isBeat = std::any_of(beats.begin(), beats.end(), [&](const Key& k) { return std::abs(k.time - t) < 1e-6; });
      if (isBeat) out.back() = t;
      continue;
    }
    out.push_back(t);
  }
  return out;
}

nlohmann::ordered_json ClipBuilder::ToJson() const {
  nlohmann::ordered_json doc;
  doc["length"] = length;
  doc["loop"] = loop;
  std::vector<double> times = SampleTimes();
  std::vector<BodyPose> poses;
  for (double t : times) poses.push_back(PoseAt(t));

  nlohmann::ordered_json bones = nlohmann::ordered_json::object();
  for (Bone b : written) {
    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    nlohmann::ordered_json last;
    bool varies = false;
    for (std::size_t i = 0; i < times.size(); ++i) {
      const glm::vec3& e = poses[i][b];
      nlohmann::ordered_json angles = {Round(e.x, 10), Round(e.y, 10), Round(e.z, 10)};
      // Compared after rounding, so movement too small to show in tenths of a degree does not
      // count.
      if (i > 0 && angles != last) varies = true;
      last = angles;
      keys.push_back({times[i], angles[0], angles[1], angles[2]});
    }
    if (!varies) keys = nlohmann::ordered_json::array({keys[0]});  // a bone that holds still needs one key
    bones[std::string(kBones[IndexOf(b)].name)] = std::move(keys);
  }
  doc["bones"] = std::move(bones);

  nlohmann::ordered_json heights = nlohmann::ordered_json::array();
  bool anyHeight = false;
  for (std::size_t i = 0; i < times.size(); ++i) {
    double h = Round(grounded ? GroundedHeight(poses[i]) + poses[i].height : poses[i].height, 1000);
    anyHeight = anyHeight || h != 0.0;
    heights.push_back({times[i], h});
  }
  bool heightVaries = false;
  for (const auto& h : heights) heightVaries = heightVaries || h[1] != heights[0][1];
  if (!heightVaries) heights = nlohmann::ordered_json::array({heights[0]});
  // The track is left out when every height rounds to 0 mm.
  if (anyHeight) doc["height"] = std::move(heights);

  if (!events.empty()) {
    auto sorted = events;
    // Stable, so events at the same time keep the order in which they were added.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    nlohmann::ordered_json ev = nlohmann::ordered_json::array();
    for (const auto& [t, n] : sorted) ev.push_back({{"time", Round(t, 1000)}, {"name", n}});
    doc["events"] = std::move(ev);
  }
  return doc;
}

}  // namespace rb::animgen
