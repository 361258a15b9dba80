// Mesh: triangles built in code (boxes, spheres, capsules, cylinders, cones, plates, extruded outlines),
// merged into props with Append. Counter-clockwise faces look outwards; round shapes stand along +Y.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <vector>

namespace rb {

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  std::uint32_t colour = 0xFFFFFFFFu;  // packed sRGB RGBA (PackColour); multiplies the material colour
};

struct MeshBounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 Centre() const { return (min + max) * 0.5f; }
  float Radius() const { return glm::length(max - min) * 0.5f; }  // of the sphere around the box
};

class Mesh {
 public:
  // Every builder centres its shape on the origin. Segment counts are clamped to sensible minimums.
  static Mesh Box(const glm::vec3& size);
  static Mesh Sphere(float radius, int segments = 16, int rings = 10);
  // `height` runs end to end along Y, caps included (at least 2 * radius).
  static Mesh Capsule(float radius, float height, int segments = 16, int capRings = 4);
  static Mesh Cylinder(float radius, float height, int segments = 16);
  // A cylinder whose ends differ: tapered limbs, pillars, handles. A zero radius makes a point.
  static Mesh Frustum(float bottomRadius, float topRadius, float height, int segments = 16);
  static Mesh Cone(float radius, float height, int segments = 16);  // base at -height/2, tip at +height/2
  static Mesh Plane(const glm::vec2& size);                         // one-sided, facing +Y, size along X and Z
  // A flat band between two radii, facing +Y: painted rings, rugs, targets. An inner radius of 0 is a disc.
  static Mesh Ring(float innerRadius, float outerRadius, int segments = 32);
  // A flat outline in the XY plane (either winding, not self-crossing) given `depth` along Z:
  // blades, axe heads, guards. The rims are faceted so silhouettes stay crisp.
  static Mesh Extrusion(const std::vector<glm::vec2>& outline, float depth);

  // Adds another mesh moved by `transform` (normals follow, a mirroring transform keeps faces outwards).
  Mesh& Append(const Mesh& other, const glm::mat4& transform = glm::mat4(1.0f));
  Mesh& ApplyTransform(const glm::mat4& transform);
  Mesh& SetColour(const glm::vec4& srgb);  // every vertex
  // The same shape with one normal per face: the hard-edged low-poly look.
  Mesh Faceted() const;

  std::uint32_t AddVertex(const Vertex& v);
  void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

  const std::vector<Vertex>& Vertices() const { return vertices; }
  const std::vector<std::uint32_t>& Indices() const { return indices; }
  std::size_t TriangleCount() const { return indices.size() / 3; }
  bool Empty() const { return indices.empty(); }
  MeshBounds Bounds() const;

 private:
  struct ProfilePoint {
    float radius;
    float y;
    glm::vec2 normal;  // (outwards, up) in the profile plane
  };
  // Sweeps a bottom-to-top profile around Y; a zero radius at either end closes it to a point.
  void AddRevolution(const std::vector<ProfilePoint>& profile, int segments);
  void AddDisc(float radius, float y, bool up, int segments);

  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
};

// A placement for Append: translate, rotate, scale.
glm::mat4 Placement(const glm::vec3& position, const glm::quat& rotation = glm::quat(1, 0, 0, 0),
                    const glm::vec3& scale = glm::vec3(1.0f));

}  // namespace rb
