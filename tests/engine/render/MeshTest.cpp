/*
 * Builds meshes, merges and facets some of them, and checks the resulting triangles without
 * drawing anything. Two walkers carry much of the work: Watertight pairs up edges by rounded
 * position, and WindingMatchesNormals compares the way a triangle turns with its vertex normals.
 * Shapes() feeds them a table of builders with the triangle counts and sizes to expect. Colour
 * packing has its own test at the end, and the merging test relies on it to find one part inside a
 * merged mesh.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <tuple>

#include "engine/render/Colour.h"
#include "engine/render/Mesh.h"

namespace rb::test {
namespace {

// Positions welded to a grid, so split normals and seams count as one point.
using Key = std::tuple<long, long, long>;
// The grid step is 0.0001: x = 0.30001 and x = 0.29999 both become 3000. Negative zero rounds to 0
// as well, so it cannot split a point in two.
Key Weld(const glm::vec3& p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

// Every directed edge must be matched by exactly one edge running the other way: a closed surface,
// consistently wound, with no holes or flaps.
::testing::AssertionResult Watertight(const Mesh& m) {
  std::map<std::pair<Key, Key>, int> edges;
  const auto& v = m.Vertices();
  const auto& ix = m.Indices();
  // Writing the bound as t + 2 < size avoids unsigned underflow on an empty index list, which
  // therefore passes with no edges.
  for (std::size_t t = 0; t + 2 < ix.size(); t += 3)
    for (int e = 0; e < 3; ++e) {
      Key a = Weld(v[ix[t + static_cast<std::size_t>(e)]].position),
          b = Weld(v[ix[t + static_cast<std::size_t>((e + 1) % 3)]].position);
      // An edge from a point to itself would be its own reverse and so pass the pairing below; it
      // has to be caught here.
      if (a == b) return ::testing::AssertionFailure() << "triangle " << t / 3 << " has a zero-length edge";
      ++edges[{a, b}];
    }
  for (auto& [edge, count] : edges) {
    auto back = edges.find({edge.second, edge.first});
    int other = back == edges.end() ? 0 : back->second;
    // Two triangles sharing edge AB must use it once as A to B and once as B to A. A hole gives 1
    // and 0, a flipped neighbour 2 and 0, and a third triangle on the edge 2 and 1.
    if (count != 1 || other != 1)
      return ::testing::AssertionFailure()
             << "an edge is used " << count << " times one way and " << other << " the other";
  }
  return ::testing::AssertionSuccess();
}

// Each face turns the way its vertex normals point (so back-face culling keeps the outside).
::testing::AssertionResult WindingMatchesNormals(const Mesh& m) {
  const auto& v = m.Vertices();
  const auto& ix = m.Indices();
  for (std::size_t t = 0; t + 2 < ix.size(); t += 3) {
    const Vertex &a = v[ix[t]], &b = v[ix[t + 1]], &c = v[ix[t + 2]];
    glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    // A sliver this thin has no dependable direction, so it is not judged.
    if (glm::length(face) < 1e-9f) continue;
    // The sum is not normalised because just the sign of the dot product matters.
    glm::vec3 n = a.normal + b.normal + c.normal;
    if (glm::dot(face, n) <= 0.0f)
      return ::testing::AssertionFailure() << "triangle " << t / 3 << " faces against its normals";
  }
  return ::testing::AssertionSuccess();
}

// Segment counts are multiples of 4 so that round shapes reach their full radius on both axes.
struct ShapeCase {
  const char* name;
  Mesh mesh;
  std::size_t triangles;
  bool closed;
  // A flat shape has 0 on its thin axis, as the plane has in y.
  glm::vec3 extent;  // bounds size
};

std::vector<ShapeCase> Shapes() {
  std::vector<glm::vec2> axeHead = {{0, 0},        {0.3f, -0.15f}, {0.35f, 0},
                                    {0.3f, 0.15f}, {0, 0.05f},     {0.1f, 0}};  // concave
  // A sphere of 12 segments and 8 rings has 12 triangles at each pole and 6 bands of 12 quads: 24
  // + 144 = 168. The round capsule is exactly two radii high, so it has no straight side and one
  // band fewer than the 2 * rings - 1 of the longer one. A six-point outline gives 6 - 2 = 4
  // triangles per face and two per side.
  return {
      {"box", Mesh::Box({1, 2, 3}), 12, true, {1, 2, 3}},
      {"sphere", Mesh::Sphere(0.5f, 12, 8), 12 * 2 + 12 * 6 * 2, true, {1, 1, 1}},
      {"capsule", Mesh::Capsule(0.25f, 1.5f, 12, 3), 12 * 2 + 12 * 2 * 5, true, {0.5f, 1.5f, 0.5f}},
      {"round capsule", Mesh::Capsule(0.3f, 0.6f, 8, 2), 8 * 2 + 8 * 2 * 2, true, {0.6f, 0.6f, 0.6f}},
      {"cylinder", Mesh::Cylinder(0.5f, 2, 16), 16 * 2 + 16 * 2, true, {1, 2, 1}},
      {"cone", Mesh::Cone(0.5f, 1, 8), 8 + 8, true, {1, 1, 1}},
      {"frustum", Mesh::Frustum(0.5f, 0.25f, 1, 8), 8 * 2 + 8 * 2, true, {1, 1, 1}},
      {"plane", Mesh::Plane({4, 2}), 2, false, {4, 0, 2}},
      {"ring", Mesh::Ring(1.5f, 2.0f, 16), 32, false, {4, 0, 4}},
      {"disc", Mesh::Ring(0.0f, 2.0f, 16), 16, false, {4, 0, 4}},
      {"concave extrusion", Mesh::Extrusion(axeHead, 0.04f), 4 * 2 + 6 * 2, true, {0.35f, 0.3f, 0.04f}},
  };
}

TEST(MeshBuilders, MakeTheExpectedTrianglesWithUnitNormalsAndTightBounds) {
  for (const ShapeCase& c : Shapes()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.mesh.TriangleCount(), c.triangles);
    for (const Vertex& v : c.mesh.Vertices()) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    // This must come before the winding and edge walks, which index the vertices unchecked; ASSERT
    // leaves the test on the first bad index.
    for (std::uint32_t i : c.mesh.Indices()) ASSERT_LT(i, c.mesh.Vertices().size());
    MeshBounds b = c.mesh.Bounds();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.max[k] - b.min[k], c.extent[k], 1e-3f) << "axis " << k;
    EXPECT_TRUE(WindingMatchesNormals(c.mesh));
    // The plane, ring and disc have border edges with no partner, so the edge check would fail on
    // them by design.
    if (c.closed) {
      EXPECT_TRUE(Watertight(c.mesh));
    }
  }
}

TEST(MeshBuilders, RoundShapesPointTheirNormalsAwayFromTheAxis) {
  for (const Mesh& m : {Mesh::Sphere(1.0f), Mesh::Capsule(0.3f, 2.0f), Mesh::Cylinder(0.4f, 1.0f)}) {
    for (const Vertex& v : m.Vertices()) {
      glm::vec3 out = v.position;
      if (std::abs(v.normal.y) > 0.999f) continue;  // caps
      out.y = 0;
      // A point on the axis has no outward direction, and normalising a zero vector would give
      // NaN.
      if (glm::length(out) < 1e-4f) continue;
      EXPECT_GT(glm::dot(glm::normalize(out), glm::vec3(v.normal.x, 0, v.normal.z)), 0.0f);
    }
  }
}

TEST(MeshBuilders, ARingFacesUpAndLeavesItsMiddleOpen) {
  Mesh ring = Mesh::Ring(1.0f, 2.0f, 64);
  float area = 0.0f;
  const auto& v = ring.Vertices();
  const auto& ix = ring.Indices();
  for (std::size_t t = 0; t + 2 < ix.size(); t += 3) {
    glm::vec3 face = glm::cross(v[ix[t + 1]].position - v[ix[t]].position, v[ix[t + 2]].position - v[ix[t]].position);
    EXPECT_GT(face.y, 0.0f);
    area += glm::length(face) * 0.5f;
  }
  // The exact ring area is 9.425. With 64 straight segments it comes to about 9.410, which the
  // tolerance of 0.05 allows for.
  EXPECT_NEAR(area, 3.14159f * (4.0f - 1.0f), 0.05f);
  for (const Vertex& p : v) EXPECT_GE(glm::length(p.position), 1.0f - 1e-4f);
}

TEST(MeshBuilders, AnExtrusionCoversExactlyItsOutline) {
  // An L shape, wound clockwise on purpose: area 3 (three unit squares).
  std::vector<glm::vec2> l = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
  // The shoelace sum of this outline is -6, so its signed area is -3: the minus sign marks it as
  // clockwise, and Extrusion has to cope with either direction.
  Mesh m = Mesh::Extrusion(l, 0.5f);
  float front = 0.0f;
  const auto& v = m.Vertices();
  const auto& ix = m.Indices();
  for (std::size_t t = 0; t + 2 < ix.size(); t += 3) {
    // Keeps the face that looks along +z; the back and the sides would add to the area otherwise.
    if (v[ix[t]].normal.z < 0.99f) continue;
    front +=
        glm::length(glm::cross(v[ix[t + 1]].position - v[ix[t]].position, v[ix[t + 2]].position - v[ix[t]].position)) *
        0.5f;
  }
  EXPECT_NEAR(front, 3.0f, 1e-4f);
  EXPECT_TRUE(Watertight(m));
  EXPECT_TRUE(WindingMatchesNormals(m));
  // Two points enclose no area, so the result is an empty mesh.
  EXPECT_TRUE(Mesh::Extrusion({{0, 0}, {1, 1}}, 1.0f).Empty());
}

TEST(MeshMerging, AppendMovesPositionsAndNormalsAndKeepsMirroredPartsOutwards) {
  Mesh prop = Mesh::Box({1, 1, 1}).SetColour(Rgb(0xFF0000));
  prop.Append(Mesh::Cylinder(0.2f, 1.0f, 8).SetColour(Rgb(0x0000FF)),
              Placement({0, 1, 0}, glm::angleAxis(1.5707964f, glm::vec3(0, 0, 1))));
  // The scale has determinant -2, which reverses the turn of every triangle, so Append must swap
  // the winding back. The uneven scale also changes the length of normals, hence the unit check
  // below.
  prop.Append(Mesh::Cone(0.3f, 0.5f, 6), glm::scale(glm::mat4(1.0f), glm::vec3(-1, 2, 1)));  // mirrored and stretched
  // Box 12, cylinder 8 * 2 + 8 * 2 = 32, cone 6 + 6 = 12.
  EXPECT_EQ(prop.TriangleCount(), 12u + 32u + 12u);
  EXPECT_TRUE(WindingMatchesNormals(prop));
  for (const Vertex& v : prop.Vertices()) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
  // The cylinder lies along X now, centred at y = 1, and kept its colour.
  int blue = 0;
  for (const Vertex& v : prop.Vertices()) {
    if (v.colour != PackColour(Rgb(0x0000FF))) continue;
    ++blue;
    // After the quarter turn the axis is the line y = 1, z = 0, so this is the distance from that
    // axis.
    EXPECT_LE(std::hypot(v.position.y - 1.0f, v.position.z), 0.2f + 1e-4f);
    EXPECT_LE(std::abs(v.position.x), 0.5f + 1e-4f);
  }
  // Without this the loop would pass even if no vertex had kept the blue.
  EXPECT_GT(blue, 0);
  MeshBounds b = prop.Bounds();
  EXPECT_NEAR(b.min.y, -0.5f, 1e-4f);  // the stretched cone reaches from -0.5 to 0.5
  EXPECT_NEAR(b.max.y, 1.2f, 1e-4f);   // the cylinder's radius above y = 1
}

TEST(MeshMerging, FacetedGivesEachTriangleItsOwnFlatNormal) {
  Mesh smooth = Mesh::Sphere(1.0f, 8, 6);
  Mesh flat = smooth.Faceted();
  EXPECT_EQ(flat.TriangleCount(), smooth.TriangleCount());
  EXPECT_EQ(flat.Vertices().size(), flat.TriangleCount() * 3);
  for (std::size_t t = 0; t < flat.TriangleCount(); ++t) {
    const auto& v = flat.Vertices();
    EXPECT_EQ(v[t * 3].normal, v[t * 3 + 1].normal);
    EXPECT_EQ(v[t * 3].normal, v[t * 3 + 2].normal);
  }
  // Faceting splits every shared vertex, but the surface still counts as closed because edges are
  // matched by position and not by index.
  EXPECT_TRUE(Watertight(flat));
  EXPECT_TRUE(WindingMatchesNormals(flat));
}

TEST(Colours, SrgbRoundTripsAndPacksAsBytes) {
  // 0 and 0.02 fall on the straight part of the sRGB curve, the others on the power part, so both
  // branches are covered.
  for (float c : {0.0f, 0.02f, 0.2f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(LinearToSrgb(SrgbToLinear(c)), c, 1e-5f);
  EXPECT_NEAR(SrgbToLinear(0.5f), 0.214f, 1e-3f);
  // Red sits in the lowest byte and alpha in the highest: 0.5 * 255 = 127.5 rounds to 128, or
  // 0x80, followed by 30, 20 and 10.
  EXPECT_EQ(PackColour(Rgb(0x102030, 0.5f)), 0x80302010u);
  EXPECT_EQ(PackColour({2.0f, -1.0f, 0.0f, 1.0f}), 0xFF0000FFu);  // clamped
  // The alpha comes back as 128/255, not 0.5, since packing rounded it to a byte.
  EXPECT_EQ(UnpackColour(0x80302010u), Rgb(0x102030, 128.0f / 255.0f));
}

}  // namespace
}  // namespace rb::test
