/*
 * Builds the low-polygon meshes a fighter is drawn with and hangs them on its skeleton. Dress and
 * DressWeapon ask for meshes through Limb, HeadgearMesh, Belt and Weapon, which all go through
 * Cached: the first request for a key runs a Build function, later ones return the same mesh from
 * the `meshes` map. Because the meshes are shared, whatever differs between fighters (colour and
 * build) goes into the material and mesh scale of each renderer, not into the vertices. Of keeps
 * one such cache per engine as a service.
 */
#include "content/FighterMeshes.h"

#include <fmt/format.h>

#include <glm/gtx/quaternion.hpp>

#include "engine/anim/Skeleton.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Colour.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace rb {

namespace {

// The shortest rotation that takes +Y onto `axis`. The axis may have any length except zero, which
// cannot be normalized.
glm::quat FromUp(const glm::vec3& axis) { return glm::rotation(glm::vec3(0, 1, 0), glm::normalize(axis)); }
// Round shapes stand along +Y; weapons run along +Z.
const glm::quat kAlongZ = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));

constexpr std::uint32_t kEyes = 0x1A1410;
constexpr std::uint32_t kSteel = 0xD8DEE6;
constexpr std::uint32_t kDarkSteel = 0x8A929C;
constexpr std::uint32_t kWood = 0x6A4626;
constexpr std::uint32_t kGold = 0xC9A23A;
constexpr std::uint32_t kLeather = 0x4A3020;

// Body meshes are built for scale 1: every size in them is proportional to the skeleton's, so a uniform
// mesh scale gives a fighter of any build exactly the shape a mesh built at that size would have.
Mesh BuildLimb(int index) {
  const BoneInfo& b = kBones[static_cast<std::size_t>(index)];
  const float len = b.length;
  const float r = b.radius;
  // Halfway along the bone from its joint. The round shapes are centred on their own origin, so
  // placing them here makes them overrun both ends equally.
  const glm::vec3 mid = b.axis * len * 0.5f;
  Mesh m;
  if (b.name == "Head") {
    m = Mesh::Sphere(r * 1.15f, 12, 8);
    m.ApplyTransform(Placement(mid));
    // Eyes and a nose so a fighter's facing reads at a glance.
    for (float side : {-1.0f, 1.0f})
      m.Append(Mesh::Sphere(r * 0.16f, 6, 4).SetColour(Rgb(kEyes)),
               Placement(mid + glm::vec3(side * r * 0.42f, r * 0.15f, r * 1.02f)));
    // The face is on +Z, so the skeleton's forward must be +Z as well. The nose is centred 1.1r
    // ahead of the skull's middle, close to the skull's surface at 1.15r, so about half of it
    // sticks out.
    m.Append(Mesh::Box(glm::vec3(r * 0.22f, r * 0.35f, r * 0.3f)), Placement(mid + glm::vec3(0, -r * 0.1f, r * 1.1f)));
  } else if (b.name == "Chest" || b.name == "Spine" || b.name == "Pelvis") {
    // The sideways stretch; with the depth factor of 0.8 below, it turns the round capsule into a
    // flat torso. A chest of radius r comes out 1.35r to each side but only 0.8r front and back.
    float wide = b.name == "Chest" ? 1.35f : 1.15f;
    m = Mesh::Capsule(r, len + 2.0f * r, 10, 2);
    m.ApplyTransform(Placement(mid, FromUp(b.axis), {wide, 1.0f, 0.8f}));
  } else if (b.name.starts_with("Foot")) {
    // Feet ignore the bone's axis and always lie along +Z. With the centre at 0.4 of the length,
    // the box runs from 0.1 len + 0.02 behind the ankle, as a heel, to 0.9 len + 0.02 ahead of it.
    m = Mesh::Box({r * 2.2f, r * 1.6f, len + 0.04f});
    m.ApplyTransform(Placement(glm::vec3(0, -0.02f, len * 0.4f)));
  } else if (b.name.starts_with("Hand")) {
    m = Mesh::Box(glm::vec3(r * 2.1f));  // a closed fist
    m.ApplyTransform(Placement(mid));
  } else if (b.name == "Neck") {
    m = Mesh::Cylinder(r * 1.1f, len + r, 8);
    m.ApplyTransform(Placement(mid, FromUp(b.axis)));
  } else {
    // Limbs taper from the joint: broad at the shoulder and hip.
    m = Mesh::Frustum(r * 0.85f, r * 1.1f, len + r, 8);
    m.ApplyTransform(Placement(mid, FromUp(b.axis)));
  }
  return m.Faceted();
}

// The head bone: origin at the neck joint, the skull centred 0.11 up, radius about 0.127.
Mesh BuildHeadgear(int kind) {
  // These two are literals, not read from kBones as BuildBelt does for the pelvis, so a change to
  // the head bone's size has to be repeated here.
  const glm::vec3 c(0.0f, 0.11f, 0.0f);  // the skull's centre
  const float r = 0.127f;
  Mesh m;
  // A whole sphere squashed in height, not a half one. For grow 1.12 and squash 0.95 the half
  // height is 1.064r around a centre 0.18r up, so it spans 0.884r below the skull's centre to
  // 1.244r above it.
  auto dome = [&](float grow, float squash) {
    Mesh d = Mesh::Sphere(r * grow, 14, 8);
    d.ApplyTransform(Placement(c + glm::vec3(0, r * 0.18f, -r * 0.02f), glm::quat(1, 0, 0, 0), {1.0f, squash, 1.0f}));
    return d;
  };
  switch (static_cast<Headgear>(kind)) {
    case Headgear::None:
      break;
    case Headgear::Helmet:
      m = dome(1.12f, 0.95f);
      m.Append(Mesh::Cylinder(r * 1.16f, r * 0.18f, 14), Placement(c + glm::vec3(0, r * 0.1f, 0)));
      m.Append(Mesh::Box({r * 0.16f, r * 0.7f, r * 0.14f}),
               Placement(c + glm::vec3(0, -r * 0.1f, r * 1.1f)));  // nose guard
      break;
    case Headgear::Horned: {
      m = dome(1.12f, 0.95f);
      m.Append(Mesh::Cylinder(r * 1.16f, r * 0.18f, 14), Placement(c + glm::vec3(0, r * 0.1f, 0)));
      for (float side : {-1.0f, 1.0f}) {
        Mesh horn = Mesh::Cone(r * 0.28f, r * 1.1f, 8).SetColour(Rgb(0xEDE4D0));
        // A negative angle about Z leans +Y towards +X, so multiplying by `side` tips each horn
        // outwards on its own side.
        glm::quat tilt = glm::angleAxis(glm::radians(side * -55.0f), glm::vec3(0, 0, 1));
        m.Append(horn, Placement(c + glm::vec3(side * r * 1.15f, r * 0.6f, 0), tilt));
      }
      break;
    }
    case Headgear::Hood:
      m = dome(1.14f, 1.05f);
      // ApplyTransform moves everything already in the mesh, so this shift has to come before the
      // slit and the knot are appended; they are placed from the skull's centre.
      m.ApplyTransform(Placement(glm::vec3(0, -r * 0.05f, -r * 0.06f)));
      // The eye slit: a band of skin across the wrap.
      m.Append(Mesh::Box({r * 1.3f, r * 0.3f, r * 0.2f}).SetColour(Rgb(0xD8B090)),
               Placement(c + glm::vec3(0, r * 0.15f, r * 1.02f)));
      m.Append(Mesh::Box({r * 0.3f, r * 0.3f, r * 0.6f}),
               Placement(c + glm::vec3(0, r * 0.2f, -r * 1.2f)));  // the knot
      break;
    case Headgear::Tricorn:
      // Three segments make a triangular slab: corners 1.75r from the axis, edges as near as
      // 0.875r. The half turn below puts an edge where a corner was.
      m = Mesh::Cylinder(r * 1.75f, r * 0.12f, 3);  // a three-cornered brim
      m.ApplyTransform(
          Placement(c + glm::vec3(0, r * 0.8f, 0), glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0))));
      m.Append(Mesh::Frustum(r * 0.95f, r * 0.8f, r * 0.7f, 12), Placement(c + glm::vec3(0, r * 1.15f, 0)));
      m.Append(Mesh::Cylinder(r * 0.2f, r * 0.05f, 8).SetColour(Rgb(0xE8E2D0)),
               Placement(c + glm::vec3(0, r * 1.0f, r * 1.05f), kAlongZ));
      break;
    case Headgear::Galea:
      m = dome(1.12f, 0.95f);
      m.Append(Mesh::Box({r * 2.1f, r * 0.9f, r * 0.12f}),
               Placement(c + glm::vec3(0, -r * 0.35f, -r * 0.95f)));  // neck guard
      // The crest runs front to back. It starts 0.95r above the skull's centre, below the dome's
      // top at 1.244r, so it sinks into the helmet and leaves no gap.
      m.Append(Mesh::Box({r * 0.25f, r * 0.8f, r * 2.3f}).SetColour(Rgb(0xB0201A)),
               Placement(c + glm::vec3(0, r * 1.35f, 0)));
      break;
    case Headgear::StrawHat:
      m = Mesh::Cylinder(r * 2.1f, r * 0.08f, 16);
      m.ApplyTransform(Placement(c + glm::vec3(0, r * 0.75f, 0)));
      m.Append(Mesh::Frustum(r * 0.95f, r * 0.55f, r * 0.75f, 12), Placement(c + glm::vec3(0, r * 1.15f, 0)));
      m.Append(Mesh::Cylinder(r * 0.97f, r * 0.18f, 12).SetColour(Rgb(0x8A2A22)),
               Placement(c + glm::vec3(0, r * 0.9f, 0)));
      break;
    case Headgear::Bandana:
      m = Mesh::Cylinder(r * 1.05f, r * 0.4f, 14);
      m.ApplyTransform(Placement(c + glm::vec3(0, r * 0.45f, 0)));
      m.Append(Mesh::Box({r * 0.35f, r * 0.25f, r * 0.6f}), Placement(c + glm::vec3(0, r * 0.4f, -r * 1.25f)));
      break;
    case Headgear::Crown:
      m = Mesh::Frustum(r * 0.95f, r * 1.05f, r * 0.5f, 12);
      m.ApplyTransform(Placement(c + glm::vec3(0, r * 0.95f, 0)));
      for (int i = 0; i < 6; ++i) {
        // Sine goes to x and cosine to z, so point 0 stands at the front (+Z), right above the
        // gem; the others follow every 60 degrees.
        float a = static_cast<float>(i) / 6.0f * 6.2831853f;
        m.Append(Mesh::Cone(r * 0.2f, r * 0.45f, 4),
                 Placement(c + glm::vec3(std::sin(a) * r, r * 1.4f, std::cos(a) * r)));
      }
      m.Append(Mesh::Sphere(r * 0.16f, 6, 4).SetColour(Rgb(0xC0182A)),
               Placement(c + glm::vec3(0, r * 0.95f, r * 1.02f)));
      break;
    case Headgear::Cap:
      m = dome(1.06f, 0.75f);
      m.ApplyTransform(Placement(glm::vec3(0, r * 0.15f, 0)));
      m.Append(Mesh::Box({r * 1.4f, r * 0.1f, r * 0.8f}), Placement(c + glm::vec3(0, r * 0.35f, r * 1.1f)));
      break;
  }
  // A kind without a shape leaves the mesh empty, and an empty mesh is returned as it is.
  return m.Empty() ? m : m.Faceted();
}

// The unused parameter is there to fit the function pointer Cached takes. The belt must stay
// outside the pelvis mesh: it reaches 1.2 * 1.18 = 1.416r sideways against 1.15r, and 1.032r in
// depth against 0.8r.
Mesh BuildBelt(int) {
  const BoneInfo& pelvis = kBones[static_cast<std::size_t>(IndexOf(Bone::Pelvis))];
  float r = pelvis.radius;
  Mesh m = Mesh::Cylinder(r * 1.2f, r * 0.45f, 12);
  m.ApplyTransform(Placement(glm::vec3(0, pelvis.length * 0.75f, 0), glm::quat(1, 0, 0, 0), {1.18f, 1.0f, 0.86f}));
  m.Append(Mesh::Box({r * 0.5f, r * 0.4f, r * 0.15f}).SetColour(Rgb(kGold)),
           Placement(glm::vec3(0, pelvis.length * 0.75f, r * 0.88f)));
  return m.Faceted();
}

// `kind` is a position in kWeaponIds, as Weapon passes it, so the cases must follow the order of
// that array.
Mesh BuildWeapon(int kind) {
  using namespace weapongeo;
  Mesh m;
  switch (kind) {
    case 0: {  // hands: wraps around the fist
      m = Mesh::Box(glm::vec3(0.1f, 0.05f, 0.1f)).SetColour(Rgb(0xE8DCC0));
      m.ApplyTransform(Placement(kFistCentre + glm::vec3(0, 0.02f, -0.015f)));
      break;
    }
    case 1: {  // sword
      float len = kSwordBladeEnd - kSwordBladeStart;
      Mesh blade =
          Mesh::Extrusion({{-0.035f, 0.0f}, {0.035f, 0.0f}, {0.03f, len - 0.1f}, {0.0f, len}, {-0.03f, len - 0.1f}},
                          0.014f)
              .SetColour(Rgb(kSteel));
      // kAlongZ turns the outline's y into the hand's +Z: the base lands at 0.1 and the tip at
      // 0.95, the range kSwordBox is sized for.
      m.Append(blade, Placement(glm::vec3(0, 0, kSwordBladeStart), kAlongZ));
      m.Append(Mesh::Box({0.22f, 0.035f, 0.04f}).SetColour(Rgb(kGold)),
               Placement(glm::vec3(0, 0, kSwordBladeStart - 0.01f)));
      // The grip is centred on the hand and spans -0.085 to 0.085; the guard and the pommel
      // overlap its ends.
      m.Append(Mesh::Cylinder(0.02f, 0.17f, 6).SetColour(Rgb(kLeather)), Placement(glm::vec3(0, 0, 0.0f), kAlongZ));
      m.Append(Mesh::Sphere(0.03f, 6, 4).SetColour(Rgb(kGold)), Placement(glm::vec3(0, 0, -0.095f)));
      break;
    }
    case 2: {  // axe: a two-bitted head on a long haft
      // The extra 0.12 of length and the 0.06 shift back cancel at the far end: the haft runs from
      // -0.12, behind the fist, to exactly kAxeHaftEnd.
      m.Append(Mesh::Cylinder(0.022f, kAxeHaftEnd + 0.12f, 6).SetColour(Rgb(kWood)),
               Placement(glm::vec3(0, 0, kAxeHaftEnd * 0.5f - 0.06f), kAlongZ));
      // The outline reaches 0.19 out on each side and 0.12 each way along the haft, which gives
      // the 0.38 by 0.24 of kAxeHeadBox. Change the two together.
      for (float side : {-1.0f, 1.0f}) {
        Mesh bit =
            Mesh::Extrusion({{0.0f, -0.05f}, {0.0f, 0.05f}, {0.16f, 0.12f}, {0.19f, 0.0f}, {0.16f, -0.12f}}, 0.03f)
                .SetColour(Rgb(kDarkSteel));
        // The outline's x runs out from the haft along the hand's ±Y, its y along the haft.
        glm::quat turn = glm::quat_cast(glm::mat3(glm::vec3(0, side, 0), glm::vec3(0, 0, 1), glm::vec3(side, 0, 0)));
        // In `turn` the third column changes sign with `side` too. That keeps the matrix a true
        // rotation for both bits; with only the first column flipped it would be a mirroring,
        // which a quaternion cannot hold.
        m.Append(bit, Placement(kAxeHeadCentre, turn));
      }
      m.Append(Mesh::Box({0.05f, 0.07f, 0.1f}).SetColour(Rgb(kDarkSteel)), Placement(kAxeHeadCentre));
      break;
    }
    case 3: {  // mace: a flanged iron head
      m.Append(Mesh::Cylinder(0.022f, kMaceHaftEnd + 0.12f, 6).SetColour(Rgb(kWood)),
               Placement(glm::vec3(0, 0, kMaceHaftEnd * 0.5f - 0.06f), kAlongZ));
      m.Append(Mesh::Sphere(0.085f, 10, 6).SetColour(Rgb(kDarkSteel)), Placement(kMaceHeadCentre));
      for (int i = 0; i < 6; ++i) {
        float a = static_cast<float>(i) / 6.0f * 6.2831853f;
        glm::vec3 out(std::cos(a), std::sin(a), 0.0f);
        // Each flange is a cone of height 0.08 centred 0.09 from the axis, so its tip ends at
        // 0.13, which is kMaceHeadRadius.
        m.Append(Mesh::Cone(0.03f, 0.08f, 4).SetColour(Rgb(kSteel)),
                 Placement(kMaceHeadCentre + out * 0.09f, glm::rotation(glm::vec3(0, 1, 0), out)));
      }
      m.Append(Mesh::Cone(0.03f, 0.08f, 4).SetColour(Rgb(kSteel)),
               Placement(kMaceHeadCentre + glm::vec3(0, 0, 0.1f), kAlongZ));
      break;
    }
    case 4: {  // pitchforks: a long shaft, a bar and three tines
      // The butt is negative, so the shaft extends behind the hand: 1.05 + 0.5 = 1.55 long,
      // centred at 0.275.
      float shaft = kPitchforkTinesStart - kPitchforkButt;
      m.Append(Mesh::Cylinder(0.022f, shaft, 6).SetColour(Rgb(kWood)),
               Placement(glm::vec3(0, 0, kPitchforkButt + shaft * 0.5f), kAlongZ));
      m.Append(Mesh::Box({0.24f, 0.025f, 0.03f}).SetColour(Rgb(kDarkSteel)),
               Placement(glm::vec3(0, 0, kPitchforkTinesStart)));
      float tine = kPitchforkTinesEnd - kPitchforkTinesStart;
      // The outer tines reach 0.105 + 0.013 = 0.118 from the middle, just inside the 0.12 half
      // width of kPitchforkTinesBox.
      for (float x : {-0.105f, 0.0f, 0.105f})
        m.Append(Mesh::Cone(0.013f, tine, 5).SetColour(Rgb(kSteel)),
                 Placement(glm::vec3(x, 0, kPitchforkTinesStart + tine * 0.5f), kAlongZ));
      break;
    }
    default:
      break;
  }
  return m.Faceted();
}

// Prefixes match both sides of the body, as in "Hand.R". Whatever is not listed, such as the head,
// neck and hands, gets the skin colour, and so would a newly added bone.
glm::vec4 PartColour(std::string_view bone, const FighterLook& look) {
  if (bone == "Chest" || bone == "Spine" || bone.starts_with("UpperArm")) return look.shirt;
  if (bone == "Pelvis" || bone.starts_with("Thigh") || bone.starts_with("Shin")) return look.pants;
  if (bone.starts_with("Foot")) return look.boots;
  return look.skin;
}

}  // namespace

// Meant to run once per skeleton: nothing looks for earlier pieces, so a second call would create
// another belt and headgear object.
void FighterMeshes::Dress(Skeleton& skeleton, const FighterLook& look) {
  Scene& scene = skeleton.GetScene();
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    SceneObject* bone = skeleton.BoneObject(static_cast<int>(i));
    if (!bone) continue;
    AddMesh(*bone, Limb(static_cast<int>(i)), Material{PartColour(kBones[i].name, look), 0.85f})
        .SetMeshScale(look.scale);
  }
  // HeadgearMesh gives null for Headgear::None, so a bareheaded fighter gets no extra object.
  if (auto gear = HeadgearMesh(look.headgear)) {
    SceneObject& hat = scene.CreateObject("Headgear", skeleton.BoneObject(Bone::Head));
    AddMesh(hat, gear, Material{look.accent, 0.6f}).SetMeshScale(look.scale);
  }
  SceneObject& belt = scene.CreateObject("Belt", skeleton.BoneObject(Bone::Pelvis));
  AddMesh(belt, Belt(), Material{look.accent, 0.7f}).SetMeshScale(look.scale);
}

void FighterMeshes::DressWeapon(SceneObject& weapon, std::string_view weaponId) {
  // The white material leaves the colours set in BuildWeapon to show. Unlike in Dress, no mesh
  // scale is set here.
  if (auto mesh = Weapon(weaponId)) AddMesh(weapon, mesh, Material{glm::vec4(1.0f), 0.45f});
}

FighterMeshes& FighterMeshes::Of(Engine& engine) {
  if (auto* found = engine.Service<FighterMeshes>()) return *found;
  auto made = std::make_shared<FighterMeshes>();
  // The service registry shares ownership of the new cache, which is what keeps the returned
  // reference valid after `made` goes out of scope.
  engine.GetServices().Provide<FighterMeshes>(made);
  return *made;
}

// Only the key is compared, never `index` or `build`, so the key must name everything that affects
// the shape. Entries are not removed, and the pointer is to a const mesh because many renderers
// hold it.
FighterMeshes::MeshPtr FighterMeshes::Cached(const std::string& key, Mesh (*build)(int), int index) {
  auto it = meshes.find(key);
  if (it != meshes.end()) return it->second;
  auto mesh = std::make_shared<const Mesh>(build(index));
  meshes.emplace(key, mesh);
  return mesh;
}

FighterMeshes::MeshPtr FighterMeshes::Limb(int bone) { return Cached(fmt::format("limb {}", bone), BuildLimb, bone); }

FighterMeshes::MeshPtr FighterMeshes::HeadgearMesh(Headgear headgear) {
  if (headgear == Headgear::None) return nullptr;
  return Cached(fmt::format("headgear {}", static_cast<int>(headgear)), BuildHeadgear, static_cast<int>(headgear));
}

FighterMeshes::MeshPtr FighterMeshes::Belt() { return Cached("belt", BuildBelt, 0); }

FighterMeshes::MeshPtr FighterMeshes::Weapon(std::string_view weaponId) {
  for (int i = 0; i < 5; ++i)
    if (kWeaponIds[i] == weaponId) return Cached(fmt::format("weapon {}", weaponId), BuildWeapon, i);
  return nullptr;
}

}  // namespace rb
