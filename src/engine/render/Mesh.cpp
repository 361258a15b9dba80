/*
 * Builds shapes as vertex and index lists. Round solids describe a profile that AddRevolution
 * sweeps around Y, with AddDisc closing flat ends, while the box, plane, ring and extrusion place
 * their vertices directly. Extrusion first orders its outline counter-clockwise, since Triangulate
 * and the rim normals both depend on that. Vertices are shared where shading should be smooth and
 * duplicated where an edge should look hard. Append, Faceted and the other operations then work on
 * any finished mesh.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Colour.h"

namespace rb {

namespace {
constexpr float kTau = 6.28318530718f;

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one. The unit
// square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
float SignedArea(const std::vector<glm::vec2>& p) {
  float a = 0.0f;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const glm::vec2& u = p[i];
    const glm::vec2& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a * 0.5f;
}

// Twice the signed area of a, b, c: positive when c lies to the left of the line from a to b.
float Cross(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Expects a, b, c counter-clockwise. Points on an edge count as inside, so an outline point that
// touches a candidate ear blocks it.
bool InTriangle(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) {
  return Cross(a, b, p) >= 0.0f && Cross(b, c, p) >= 0.0f && Cross(c, a, p) >= 0.0f;
}

// Ear clipping of a counter-clockwise polygon; returns index triples into `p`.
std::vector<std::uint32_t> Triangulate(const std::vector<glm::vec2>& p) {
  // `left` holds the corners not yet cut off. For a counter-clockwise square the first ear is (3,
  // 0, 1), which leaves 1, 2, 3 as the last triangle.
  std::vector<std::uint32_t> out;
  std::vector<std::uint32_t> left(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) left[i] = static_cast<std::uint32_t>(i);
  std::size_t guard = 0;
  while (left.size() > 3 && guard < p.size() * p.size()) {
    ++guard;
    bool clipped = false;
    for (std::size_t i = 0; i < left.size(); ++i) {
      std::uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i], ic = left[(i + 1) % left.size()];
      const glm::vec2 &a = p[ia], &b = p[ib], &c = p[ic];
      if (Cross(a, b, c) <= 1e-9f) continue;  // reflex or flat corner
      bool blocked = false;
      for (std::uint32_t j : left) {
        if (j == ia || j == ib || j == ic) continue;
        if (InTriangle(p[j], a, b, c)) {
          blocked = true;
          break;
        }
      }
      if (blocked) continue;
      out.insert(out.end(), {ia, ib, ic});
      // Only the ear's tip goes; its two neighbours stay and become adjacent.
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // degenerate outline: fan the rest rather than loop
  }
  // Normally three corners remain here and make one triangle.
  for (std::size_t i = 1; i + 1 < left.size(); ++i) out.insert(out.end(), {left[0], left[i], left[i + 1]});
  return out;
}
}  // namespace

// The matrices apply right to left, so a point is scaled, then turned, then moved. Without
// rotation, scale 2 and position (5, 0, 0) take (1, 0, 0) to (7, 0, 0).
glm::mat4 Placement(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
  return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scale);
}

// The returned index is what AddTriangle expects, and it stays valid because vertices are only
// ever added at the end.
std::uint32_t Mesh::AddVertex(const Vertex& v) {
  vertices.push_back(v);
  return static_cast<std::uint32_t>(vertices.size() - 1);
}

void Mesh::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { indices.insert(indices.end(), {a, b, c}); }

Mesh Mesh::Box(const glm::vec3& size) {
  Mesh m;
  glm::vec3 h = size * 0.5f;
  // Each face: its normal and two tangents whose cross product is the normal.
  const glm::vec3 faces[6][3] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                 {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}, {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
                                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
  for (auto& f : faces) {
    glm::vec3 n = f[0], u = f[1], v = f[2];
    std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // The corner is built on a cube from -1 to 1 and scaled per axis. For size (2, 4, 6) the first
    // corner of the +X face is (1, -1, 1) times (1, 2, 3), which is (1, -2, 3). Each face has its
    // own four vertices so that its normal stays flat.
    for (auto& c : corners) m.AddVertex({(n + u * c[0] + v * c[1]) * h, n});
    m.AddTriangle(base, base + 1, base + 2);
    m.AddTriangle(base, base + 2, base + 3);
  }
  return m;
}

void Mesh::AddRevolution(const std::vector<ProfilePoint>& profile, int segments) {
  // One vertex more than there are segments: the first and last share a position at the seam, so
  // the index s + 1 needs no wrapping.
  std::vector<std::uint32_t> ring(static_cast<std::size_t>(segments) + 1), prev;
  for (std::size_t j = 0; j < profile.size(); ++j) {
    const ProfilePoint& pp = profile[j];
    bool pole = pp.radius <= 0.0f;
    for (int i = 0; i <= segments; ++i) {
      // A pole gets one vertex per segment, angled half way, so its fan shades like its neighbours.
      float t = (static_cast<float>(i) + (pole ? 0.5f : 0.0f)) / static_cast<float>(segments);
      float a = t * kTau;
      glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
      glm::vec3 n = glm::normalize(dir * pp.normal.x + glm::vec3(0, pp.normal.y, 0));
      ring[static_cast<std::size_t>(i)] = AddVertex({dir * std::max(pp.radius, 0.0f) + glm::vec3(0, pp.y, 0), n});
    }
    if (j > 0) {
      bool lowPole = profile[j - 1].radius <= 0.0f;
      for (int i = 0; i < segments; ++i) {
        auto s = static_cast<std::size_t>(i);
        // Seen from outside, a and b are on the lower ring, d and c above them. This order makes
        // the triangles below face outwards.
        std::uint32_t a = prev[s], b = prev[s + 1], c = ring[s + 1], d = ring[s];
        // At a pole one edge of the quad shrinks to a point, so a single triangle per segment is
        // enough and the other would have no area.
        if (lowPole) {
          AddTriangle(a, d, c);
        } else if (pole) {
          AddTriangle(a, d, b);
        } else {
          AddTriangle(a, d, c);
          AddTriangle(a, c, b);
        }
      }
    }
    prev = ring;
  }
}

// The rim has vertices of its own, separate from the side it closes, so the edge between them
// shades hard. Its indices wrap with a modulo because all its normals are equal.
void Mesh::AddDisc(float radius, float y, bool up, int segments) {
  glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
  std::uint32_t centre = AddVertex({glm::vec3(0, y, 0), n});
  std::uint32_t first = static_cast<std::uint32_t>(vertices.size());
  for (int i = 0; i < segments; ++i) {
    float a = static_cast<float>(i) / static_cast<float>(segments) * kTau;
    AddVertex({glm::vec3(std::cos(a) * radius, y, std::sin(a) * radius), n});
  }
  for (int i = 0; i < segments; ++i) {
    std::uint32_t p0 = first + static_cast<std::uint32_t>(i);
    std::uint32_t p1 = first + static_cast<std::uint32_t>((i + 1) % segments);
    // Angles run from +X towards +Z, which is clockwise seen from above, so the upward face takes
    // the rim points in reverse.
    if (up)
      AddTriangle(centre, p1, p0);
    else
      AddTriangle(centre, p0, p1);
  }
}

Mesh Mesh::Sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  std::vector<ProfilePoint> profile;
  for (int j = 0; j <= rings; ++j) {
    float phi = -kTau / 4 + static_cast<float>(j) / static_cast<float>(rings) * (kTau / 2);
    glm::vec2 n(std::cos(phi), std::sin(phi));
    // The cosine of a rounded quarter turn is rarely exactly 0, and AddRevolution recognises a
    // pole only by a radius of 0 or less.
    if (j == 0 || j == rings) n.x = 0.0f;
    profile.push_back({j == 0 || j == rings ? 0.0f : radius * n.x, radius * n.y, n});
  }
  Mesh m;
  m.AddRevolution(profile, segments);
  return m;
}

Mesh Mesh::Capsule(float radius, float height, int segments, int capRings) {
  segments = std::max(segments, 3);
  capRings = std::max(capRings, 1);
  // Radius 0.5 and height 2 give 0.5, so the ends lie at -1 and 1. A height below twice the radius
  // gives 0, which makes a sphere.
  float half = std::max(height * 0.5f - radius, 0.0f);  // half the straight part
  std::vector<ProfilePoint> profile;
  for (int j = 0; j <= capRings; ++j) {  // bottom cap, pole to equator
    float phi = -kTau / 4 + static_cast<float>(j) / static_cast<float>(capRings) * (kTau / 4);
    glm::vec2 n(j == 0 ? 0.0f : std::cos(phi), std::sin(phi));
    profile.push_back({j == 0 ? 0.0f : radius * std::cos(phi), -half + radius * std::sin(phi), n});
  }
  // With a straight part, both caps supply an equator ring and the band between them is the wall.
  // Without one the rings would coincide, so the second is left out.
  for (int j = half > 0.0f ? 0 : 1; j <= capRings; ++j) {  // top cap, equator to pole
    float phi = static_cast<float>(j) / static_cast<float>(capRings) * (kTau / 4);
    glm::vec2 n(j == capRings ? 0.0f : std::cos(phi), std::sin(phi));
    profile.push_back({j == capRings ? 0.0f : radius * std::cos(phi), half + radius * std::sin(phi), n});
  }
  Mesh m;
  m.AddRevolution(profile, segments);
  return m;
}

Mesh Mesh::Frustum(float bottomRadius, float topRadius, float height, int segments) {
  segments = std::max(segments, 3);
  bottomRadius = std::max(bottomRadius, 0.0f);
  topRadius = std::max(topRadius, 0.0f);
  float h = height * 0.5f;
  // The side's normal leans by the slope of the side.
  glm::vec2 n = glm::normalize(glm::vec2(height, bottomRadius - topRadius));
  Mesh m;
  m.AddRevolution({{bottomRadius, -h, n}, {topRadius, h, n}}, segments);
  // A zero radius ends in a point and needs no cap.
  if (bottomRadius > 0.0f) m.AddDisc(bottomRadius, -h, false, segments);
  if (topRadius > 0.0f) m.AddDisc(topRadius, h, true, segments);
  return m;
}

Mesh Mesh::Cylinder(float radius, float height, int segments) { return Frustum(radius, radius, height, segments); }

Mesh Mesh::Cone(float radius, float height, int segments) { return Frustum(radius, 0.0f, height, segments); }

Mesh Mesh::Plane(const glm::vec2& size) {
  Mesh m;
  glm::vec2 h = size * 0.5f;
  glm::vec3 n(0, 1, 0);
  m.AddVertex({{-h.x, 0, -h.y}, n});
  m.AddVertex({{-h.x, 0, h.y}, n});
  m.AddVertex({{h.x, 0, h.y}, n});
  m.AddVertex({{h.x, 0, -h.y}, n});
  m.AddTriangle(0, 1, 2);
  m.AddTriangle(0, 2, 3);
  return m;
}

Mesh Mesh::Ring(float inner, float outer, int segments) {
  segments = std::max(segments, 3);
  inner = std::max(inner, 0.0f);
  outer = std::max(outer, inner);
  Mesh m;
  // Without a hole the inner vertices would all fall on the centre, so a disc with one centre
  // vertex serves instead.
  if (inner <= 0.0f) {
    m.AddDisc(outer, 0.0f, true, segments);
    return m;
  }
  glm::vec3 n(0, 1, 0);
  for (int i = 0; i < segments; ++i) {
    float a = static_cast<float>(i) / static_cast<float>(segments) * kTau;
    glm::vec3 d(std::cos(a), 0.0f, std::sin(a));
    m.AddVertex({d * inner, n});
    m.AddVertex({d * outer, n});
  }
  for (int i = 0; i < segments; ++i) {
    // Inner vertices have even indices and outer ones odd, so a + 1 is the outer partner of a. The
    // modulo joins the last segment to the first.
    auto a = static_cast<std::uint32_t>(2 * i), b = static_cast<std::uint32_t>(2 * ((i + 1) % segments));
    // Counter-clockwise seen from above, as the disc's caps are.
    m.AddTriangle(a, b + 1, a + 1);
    m.AddTriangle(a, b, b + 1);
  }
  return m;
}

Mesh Mesh::Extrusion(const std::vector<glm::vec2>& outlineIn, float depth) {
  Mesh m;
  // Fewer than three points enclose nothing, so the result is an empty mesh.
  if (outlineIn.size() < 3) return m;
  std::vector<glm::vec2> outline = outlineIn;
  if (SignedArea(outline) < 0.0f) std::reverse(outline.begin(), outline.end());
  float h = depth * 0.5f;
  std::vector<std::uint32_t> tris = Triangulate(outline);
  for (int side = 0; side < 2; ++side) {
    bool front = side == 0;
    glm::vec3 n(0, 0, front ? 1.0f : -1.0f);
    std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    for (auto& p : outline) m.AddVertex({glm::vec3(p, front ? h : -h), n});
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
      if (front)
        m.AddTriangle(base + tris[t], base + tris[t + 1], base + tris[t + 2]);
      else
        m.AddTriangle(base + tris[t], base + tris[t + 2], base + tris[t + 1]);
    }
  }
  for (std::size_t i = 0; i < outline.size(); ++i) {
    glm::vec2 p0 = outline[i], p1 = outline[(i + 1) % outline.size()];
    glm::vec2 e = p1 - p0;
    // A repeated point makes an edge without length, which has no normal to compute.
    if (glm::length(e) < 1e-7f) continue;
    // On a counter-clockwise outline the outside is to the right of each edge: a bottom edge along
    // (1, 0) gets the normal (0, -1).
    glm::vec3 n = glm::normalize(glm::vec3(e.y, -e.x, 0));
    std::uint32_t a = m.AddVertex({glm::vec3(p0, -h), n});
    std::uint32_t b = m.AddVertex({glm::vec3(p1, -h), n});
    std::uint32_t c = m.AddVertex({glm::vec3(p1, h), n});
    std::uint32_t d = m.AddVertex({glm::vec3(p0, h), n});
    m.AddTriangle(a, b, c);
    m.AddTriangle(a, c, d);
  }
  return m;
}

Mesh& Mesh::Append(const Mesh& other, const glm::mat4& transform) {
  // The inverse transpose keeps normals perpendicular to the surface under uneven scaling.
  // Stretching X by 2 turns the direction (1, 1, 0) into (0.5, 1, 0) before its length is
  // restored.
  glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
  // Taken before the copies are added, because the other mesh's indices count from 0 and must be
  // shifted past the vertices already here.
  std::uint32_t base = static_cast<std::uint32_t>(vertices.size());
  vertices.reserve(vertices.size() + other.vertices.size());
  for (const Vertex& v : other.vertices) {
    Vertex w = v;
    w.position = glm::vec3(transform * glm::vec4(v.position, 1.0f));
    glm::vec3 n = normalMatrix * v.normal;
    float len = glm::length(n);
    w.normal = len > 0.0f ? n / len : v.normal;
    vertices.push_back(w);
  }
  for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    std::uint32_t a = base + other.indices[i], b = base + other.indices[i + 1], c = base + other.indices[i + 2];
    // Mirroring reverses the winding, so swapping two corners turns the face outwards again.
    if (mirrored) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  }
  return *this;
}

// Builds into a separate mesh because Append reads the other mesh's indices while its own list
// grows.
Mesh& Mesh::ApplyTransform(const glm::mat4& transform) {
  Mesh moved;
  moved.Append(*this, transform);
  *this = std::move(moved);
  return *this;
}

// Overwrites the colours of the vertices present now. Parts appended later bring their own, so
// colour parts before merging them when they should differ.
Mesh& Mesh::SetColour(const glm::vec4& srgb) {
  std::uint32_t packed = PackColour(srgb);
  for (Vertex& v : vertices) v.colour = packed;
  return *this;
}

// Takes normals from the winding and ignores the stored ones. Corners are no longer shared, so the
// result has three vertices per triangle, each with its old colour.
Mesh Mesh::Faceted() const {
  Mesh m;
  m.vertices.reserve(indices.size());
  m.indices.reserve(indices.size());
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    Vertex a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
    glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    float len = glm::length(n);
    if (len <= 0.0f) continue;  // a sliver adds nothing to a faceted shape
    n /= len;
    a.normal = b.normal = c.normal = n;
    std::uint32_t ia = m.AddVertex(a), ib = m.AddVertex(b), ic = m.AddVertex(c);
    m.AddTriangle(ia, ib, ic);
  }
  return m;
}

MeshBounds Mesh::Bounds() const {
  MeshBounds b;
  if (vertices.empty()) return b;
  // Starting from a real vertex keeps the origin out of the box when the mesh lies away from it.
  // An empty mesh reports a zero box at the origin.
  b.min = b.max = vertices[0].position;
  for (const Vertex& v : vertices) {
    b.min = glm::min(b.min, v.position);
    b.max = glm::max(b.max, v.position);
  }
  return b;
}

}  // namespace rb
