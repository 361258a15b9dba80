#include "DemoArena.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <memory>

#include "engine/anim/Skeleton.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Colour.h"
#include "engine/render/DecalSystem.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace rb {

namespace {
using MeshPtr = std::shared_ptr<const Mesh>;

glm::quat FromUp(const glm::vec3& axis) { return glm::rotation(glm::vec3(0, 1, 0), glm::normalize(axis)); }

// One mesh per bone, shared by every fighter: a capsule from the joint along the bone.
MeshPtr LimbMesh(const BoneInfo& b) {
  Mesh m;
  if (b.name == "Head") {
    m = Mesh::Sphere(b.radius * 1.15f, 12, 8);
    m.ApplyTransform(Placement(b.axis * b.length * 0.5f));
  } else if (b.name == "Chest" || b.name == "Spine" || b.name == "Pelvis") {
    float wide = b.name == "Chest" ? 1.35f : 1.15f;
    m = Mesh::Capsule(b.radius, b.length + 2.0f * b.radius, 10, 2);
    m.ApplyTransform(Placement(b.axis * b.length * 0.5f, FromUp(b.axis), {wide, 1.0f, 0.8f}));
  } else if (b.name.starts_with("Foot")) {
    m = Mesh::Box({b.radius * 2.2f, b.radius * 1.6f, b.length + 0.04f});
    m.ApplyTransform(Placement(glm::vec3(0, -0.02f, b.length * 0.4f)));
  } else if (b.name.starts_with("Hand")) {
    m = Mesh::Box(glm::vec3(b.radius * 2.1f));  // a wrapped fist
    m.ApplyTransform(Placement(b.axis * b.length * 0.5f));
  } else {
    m = Mesh::Capsule(b.radius, b.length + b.radius, 8, 2);
    m.ApplyTransform(Placement(b.axis * b.length * 0.5f, FromUp(b.axis)));
  }
  return std::make_shared<const Mesh>(std::move(m));
}

MeshPtr SwordMesh() {
  Mesh sword =
      Mesh::Extrusion({{-0.035f, 0.0f}, {0.035f, 0.0f}, {0.03f, 0.72f}, {0.0f, 0.82f}, {-0.03f, 0.72f}}, 0.012f)
          .SetColour(Rgb(0xD8DEE6));
  sword.Append(Mesh::Box({0.2f, 0.03f, 0.04f}).SetColour(Rgb(0xC9A23A)), Placement({0, -0.01f, 0}));
  sword.Append(Mesh::Cylinder(0.018f, 0.16f, 6).SetColour(Rgb(0x5A3A22)), Placement({0, -0.1f, 0}));
  sword.Append(Mesh::Sphere(0.028f, 6, 4).SetColour(Rgb(0xC9A23A)), Placement({0, -0.19f, 0}));
  return std::make_shared<const Mesh>(sword.Faceted());
}

struct Skin {
  glm::vec4 shirt, pants, skin;
};

void BuildFighter(Scene& s, const std::string& name, glm::vec3 at, float yaw, const Skin& skin, bool player) {
  static std::array<MeshPtr, kBoneCount> limbs;
  static MeshPtr sword;
  if (!limbs[0]) {
    for (std::size_t i = 0; i < kBoneCount; ++i) limbs[i] = LimbMesh(kBones[i]);
    sword = SwordMesh();
  }
  auto& root = s.CreateObject(name);
  root.SetTag(player ? "Player" : "Ai");
  root.GetTransform().SetPosition(at);
  root.GetTransform().SetRotation(EulerDegrees(0, yaw, 0));
  Skeleton& skeleton = root.AddComponent<Skeleton>();
  skeleton.Build();
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    SceneObject* bone = skeleton.BoneObject(static_cast<int>(i));
    std::string_view n = kBones[i].name;
    glm::vec4 colour = skin.skin;
    if (n == "Chest" || n == "Spine" || n.starts_with("UpperArm")) colour = skin.shirt;
    if (n == "Pelvis" || n.starts_with("Thigh") || n.starts_with("Shin")) colour = skin.pants;
    if (n.starts_with("Foot") || n.starts_with("Hand")) colour = Rgb(0x3A2A20);
    AddMesh(*bone, limbs[i], Material{colour, 0.85f});
  }
  // A fighting stance: arms forward, the sword raised.
  skeleton.BoneObject(Bone::UpperArmR)->GetTransform().SetLocalRotation(EulerDegrees(-50, 0, -15));
  skeleton.BoneObject(Bone::ForearmR)->GetTransform().SetLocalRotation(EulerDegrees(-40, 0, 0));
  skeleton.BoneObject(Bone::UpperArmL)->GetTransform().SetLocalRotation(EulerDegrees(-30, 0, 20));
  skeleton.BoneObject(Bone::ThighL)->GetTransform().SetLocalRotation(EulerDegrees(-15, 0, 0));
  skeleton.BoneObject(Bone::ThighR)->GetTransform().SetLocalRotation(EulerDegrees(12, 0, 0));
  auto& blade = s.CreateObject("Sword", skeleton.BoneObject(Bone::HandR));
  blade.GetTransform().SetLocalPosition({0, -0.05f, 0.02f});
  blade.GetTransform().SetLocalRotation(EulerDegrees(100, 0, 0));
  AddMesh(blade, sword, Material{Rgb(0xFFFFFF), 0.3f});
}
}  // namespace

void BuildDemoArena(Scene& s, int fighters) {
  const glm::vec3 sky = glm::vec3(Rgb(0xF2C38B));  // a warm low sun's haze
  auto& cam = s.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.GetTransform().SetPosition({0, 5.5f, -10.5f});
  cam.GetTransform().SetRotation(LookRotation(glm::vec3(0, 0.8f, 1.0f) - glm::vec3(0, 5.5f, -10.5f)));
  Camera& camera = cam.AddComponent<Camera>();
  camera.SetClearColour(glm::vec4(sky, 1.0f));
  camera.SetFieldOfView(55.0f);

  auto& sun = s.CreateObject("Sun");
  Light& light = sun.AddComponent<Light>();
  light.SetDirection({0.55f, -0.75f, 0.6f});
  light.SetSun(glm::vec3(Rgb(0xFFE2B8)), 1.25f);
  light.SetAmbient(glm::vec3(Rgb(0xB9C8E0)), glm::vec3(Rgb(0x8A6A4A)), 0.6f);
  light.SetFog(sky, 25.0f, 75.0f);

  // Floors only receive shadows: casting them would fill the whole shadow map for nothing.
  AddMesh(s.CreateObject("Ground"), Mesh::Plane({160, 160}), Material{Rgb(0xD9B27A), 0.95f, glm::vec3(0.0f), false});
  auto& floor = s.CreateObject("Arena Floor");
  floor.GetTransform().SetPosition({0, 0.01f, 0});
  AddMesh(floor, Mesh::Cylinder(11.0f, 0.02f, 32), Material{Rgb(0xC99B63), 0.95f, glm::vec3(0.0f), false});

  // The wall: one merged mesh of stone blocks around the ring, one draw call.
  Mesh wall;
  for (int i = 0; i < 28; ++i) {
    float a = static_cast<float>(i) / 28.0f * 6.2831853f;
    glm::vec3 p(std::cos(a) * 12.0f, 0.6f, std::sin(a) * 12.0f);
    float h = 1.2f + 0.25f * static_cast<float>((i * 7) % 3);
    Mesh block = Mesh::Box({2.5f, h, 0.9f}).SetColour(i % 2 ? Rgb(0xA8907A) : Rgb(0x9A8470));
    wall.Append(block,
                Placement(p + glm::vec3(0, (h - 1.2f) * 0.5f, 0), glm::angleAxis(-a + 1.5707964f, glm::vec3(0, 1, 0))));
  }
  AddMesh(s.CreateObject("Wall"), wall.Faceted(), Material{Rgb(0xFFFFFF), 0.9f});

  auto pillar = std::make_shared<const Mesh>([] {
    Mesh m = Mesh::Cylinder(0.45f, 3.7f, 8).SetColour(Rgb(0xE8DCC8));  // ends inside the caps: no shared faces
    m.Append(Mesh::Box({1.2f, 0.3f, 1.2f}).SetColour(Rgb(0xD0C2AA)), Placement({0, -1.85f, 0}));
    m.Append(Mesh::Box({1.2f, 0.3f, 1.2f}).SetColour(Rgb(0xD0C2AA)), Placement({0, 1.85f, 0}));
    return m.Faceted();
  }());
  for (int i = 0; i < 6; ++i) {
    float a = static_cast<float>(i) / 6.0f * 6.2831853f;
    auto& p = s.CreateObject("Pillar");
    p.GetTransform().SetPosition({std::cos(a) * 9.0f, 2.0f, std::sin(a) * 9.0f});
    AddMesh(p, pillar, Material{Rgb(0xFFFFFF), 0.8f});
  }
  auto crate = std::make_shared<const Mesh>(Mesh::Box({0.9f, 0.9f, 0.9f}));
  const glm::vec3 crates[] = {
      {-7, 0.45f, 4}, {-6.1f, 0.45f, 4.3f}, {-6.6f, 1.35f, 4.1f}, {7.5f, 0.45f, -3}, {6.8f, 0.45f, 5.5f}};
  for (auto c : crates) {
    auto& o = s.CreateObject("Crate");
    o.GetTransform().SetPosition(c);
    o.GetTransform().SetRotation(EulerDegrees(0, c.x * 13.0f, 0));
    AddMesh(o, crate, Material{Rgb(0xA8743E), 0.9f});
  }
  for (glm::vec3 at : {glm::vec3(-4.5f, 0, 8.5f), glm::vec3(4.5f, 0, 8.5f)}) {
    auto& brazier = s.CreateObject("Brazier");
    brazier.GetTransform().SetPosition(at);
    Mesh bowl = Mesh::Frustum(0.12f, 0.4f, 0.3f, 10).SetColour(Rgb(0x4A4040));
    bowl.Append(Mesh::Cylinder(0.06f, 1.0f, 6).SetColour(Rgb(0x3A3030)), Placement({0, -0.6f, 0}));
    brazier.GetTransform().SetPosition(at + glm::vec3(0, 1.15f, 0));
    AddMesh(brazier, bowl.Faceted(), Material{Rgb(0xFFFFFF), 0.6f});
    auto& fire = s.CreateObject("Fire", &brazier);
    fire.GetTransform().SetLocalPosition({0, 0.2f, 0});
    AddMesh(fire, Mesh::Cone(0.3f, 0.5f, 6).Faceted(),
            Material{Rgb(0xFF8A2A), 1.0f, glm::vec3(Rgb(0xFF7A1A)) * 1.4f, false});
  }

  const Skin skins[] = {{Rgb(0x2E6FD8), Rgb(0x2A2F3A), Rgb(0xF0C8A0)}, {Rgb(0xD8402E), Rgb(0x3A2A22), Rgb(0xC89070)},
                        {Rgb(0x38B04A), Rgb(0x2A3A2A), Rgb(0xF0C8A0)}, {Rgb(0xE0B028), Rgb(0x30302A), Rgb(0x8A5A3A)},
                        {Rgb(0x8A3AC8), Rgb(0x2A2230), Rgb(0xF0C8A0)}, {Rgb(0xE07820), Rgb(0x3A3028), Rgb(0xC89070)}};
  for (int i = 0; i < fighters; ++i) {
    float a = static_cast<float>(i) / static_cast<float>(fighters) * 6.2831853f;
    glm::vec3 at(std::cos(a) * 3.5f, 0.0f, std::sin(a) * 3.0f + 1.0f);
    float yaw = glm::degrees(std::atan2(-at.x, 1.0f - at.z));  // all face the middle
    BuildFighter(s, i == 0 ? "Player" : "Enemy " + std::to_string(i), at, yaw, skins[i % 6], i == 0);
  }

  DecalSystem& decals = s.System<DecalSystem>();
  decals.Add({0.8f, 0.0f, 1.2f}, 0.9f, Rgb(0x7A0A0E, 0.9f), 60.0f);
  decals.Add({-1.4f, 0.0f, 0.2f}, 0.6f, Rgb(0x6A080C, 0.85f), 60.0f);
  auto& spray = s.CreateObject("Blood");
  spray.GetTransform().SetPosition({0.3f, 1.3f, 1.0f});
  ParticleSystem& ps = spray.AddComponent<ParticleSystem>();
  for (int i = 0; i < 40; ++i) {
    float t = static_cast<float>(i) / 40.0f;
    ps.Particles().push_back({glm::vec3(0.3f + t * 0.9f, 1.3f + std::sin(t * 3.0f) * 0.35f - t * 0.4f, 1.0f + t * 0.4f),
                              Rgb(0x9A0E12), 0.05f + 0.05f * (1.0f - t)});
  }
}

}  // namespace rb
