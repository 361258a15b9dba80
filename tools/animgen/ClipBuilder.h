// ClipBuilder: a clip authored as timed body poses ("beats") with an easing per segment, or as a
// function of time for cycles, baked into keys every 1/20 s so that the game's slerp between keys
// follows the eased curve. Angles are Euler degrees as the clip files take them (pitch x, yaw y, roll z).
#pragma once

#include <array>
#include <functional>
#include <glm/glm.hpp>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Skeleton.h"

namespace rb::animgen {

// Signs on this skeleton (faces +Z, +Y up, ".L" on +X):
//   thigh, upper arm x < 0: swing forward      shin x > 0: knee bends     forearm x < 0: elbow bends
//   spine, chest, neck, head x > 0: lean forward, y > 0: turn to the fighter's left, z > 0: bend right
//   left upper arm z > 0 / right upper arm z < 0: raise out to the side   foot x > 0: toes down
struct BodyPose {
  std::array<glm::vec3, kBoneCount> bones{};
  float height = 0.0f;  // pelvis height offset, metres; added to the legs' drop where the builder grounds the feet

  glm::vec3& operator[](Bone b) { return bones[static_cast<std::size_t>(b)]; }
  const glm::vec3& operator[](Bone b) const { return bones[static_cast<std::size_t>(b)]; }
  BodyPose With(std::initializer_list<std::pair<Bone, glm::vec3>> changes) const;
};

enum class Ease {
  Smooth,  // slow in, slow out
  In,      // accelerates: a strike that lands at full speed
  Out,     // decelerates: settling into a wind-up or a follow-through
  Linear
};

// How far the pelvis must drop for the lower foot to stay on the ground in this pose.
float GroundedHeight(const BodyPose& pose);

class ClipBuilder {
 public:
  ClipBuilder(std::string name, double length, bool loop);

  ClipBuilder& Bones(std::vector<Bone> written);  // the bones the clip keys (default: all)
  ClipBuilder& Beat(double time, const BodyPose& pose, Ease ease = Ease::Smooth);  // ease into this beat
  ClipBuilder& Cycle(std::function<BodyPose(double phase)> pose);                  // phase 0..1 over the clip
  ClipBuilder& Grounded();  // pelvis height from the legs (plus the poses' own offsets)
  ClipBuilder& Event(double time, std::string name);

  const std::string& Name() const { return name; }
  nlohmann::ordered_json ToJson() const;

 private:
  BodyPose PoseAt(double time) const;
  std::vector<double> SampleTimes() const;

  std::string name;
  double length;
  bool loop;
  bool grounded = false;
  std::vector<Bone> written;
  struct Key {
    double time;
    BodyPose pose;
    Ease ease;
  };
  std::vector<Key> beats;
  std::function<BodyPose(double)> cycle;
  std::vector<std::pair<double, std::string>> events;
};

}  // namespace rb::animgen
