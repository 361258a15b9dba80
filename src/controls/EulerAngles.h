// EulerAngles: the Euler angles of a rotation as EulerDegrees builds them (pitch about X, yaw about Y,
// roll about Z; yaw applied first), each in [0, 360). Looking 10 degrees up is a pitch of 350.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rb {

glm::vec3 EulerAnglesOf(const glm::quat& rotation);
// An angle in degrees brought into [0, 360).
float WrapDegrees360(float degrees);

}  // namespace rb
