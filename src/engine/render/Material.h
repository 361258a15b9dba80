// Material: how a mesh's surface takes the light. Colours are sRGB, as picked.
#pragma once

#include <glm/glm.hpp>

namespace rb {

struct Material {
  glm::vec4 baseColour{1.0f};  // multiplies the vertex colours; alpha below 1 blends (drawn after the opaque)
  float roughness = 0.8f;      // 0 glossy with a sharp highlight, 1 matte
  glm::vec3 emissive{0.0f};    // added unlit: glowing eyes, embers, lamps
  bool castShadows = true;
  bool doubleSided = false;  // for open shapes such as a Plane seen from below
};

}  // namespace rb
