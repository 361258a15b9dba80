// Joint: joins the body on its object to `connectedBody` (or to the world when that is empty) at an
// anchor, with limits. The joint's rest is the pose the two bodies have when it is first built.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class PhysicsBody;
class PhysicsWorld;
struct JointRecord;

enum class JointType {
  ConeTwist,  // ball and socket: swing inside a cone around `axis`, twist about it
  Hinge,      // one turning axis, `axis`, between lowerLimit and upperLimit
};

class Joint : public Behaviour {
  RB_BEHAVIOUR(Joint)

 public:
  Joint() = default;
  ~Joint() override;

  // Configured before the joint is built (at creation or while disabled); Rebuild() applies later changes.
  JointType type = JointType::ConeTwist;
  Ref<PhysicsBody> connectedBody;
  glm::vec3 anchor{0.0f};     // in this object's local frame
  glm::vec3 axis{0, 1, 0};    // twist axis (cone) or turning axis (hinge), this object's local frame
  glm::vec3 normal{0, 0, 1};  // across `axis`: the cone swings toward it by swingSpan1; the hinge measures from it
  float swingSpan1 = 0.5f;    // radians
  float swingSpan2 = 0.5f;
  float twistSpan = 0.3f;    // below about 0.3 a limb can spin for ever
  float lowerLimit = -1.0f;  // hinge, radians
  float upperLimit = 1.0f;

  void Rebuild();
  // The hinge's current angle (radians, 0 at rest), or the cone's twist.
  float Angle() const;
  bool Built() const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world = nullptr;
  JointRecord* record = nullptr;
};

}  // namespace rb
