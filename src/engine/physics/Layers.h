// Layers: the game's physics layers and the 32x32 matrix of which layers collide, defined here only.
// A collider takes the layer of its SceneObject (0-31).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rb {

struct Layers {
  static constexpr int kDefault = 0;
  static constexpr int kGround = 1;   // scenery: floors, walls, obstacles
  static constexpr int kPlayer = 2;   // the player's root capsule
  static constexpr int kAi = 3;       // the enemies' root capsules
  static constexpr int kRagdoll = 4;  // ragdoll limbs
  static constexpr int kWeapon = 5;   // weapon colliders (on only inside attack windows)
  static constexpr int kUI = 6;       // never physical
  static constexpr int kDebris = 7;   // loose things lying still (a dead hand's weapon): scenery only
  static constexpr int kCount = 32;

  static constexpr std::uint32_t Bit(int layer) { return 1u << static_cast<unsigned>(layer); }
  static constexpr std::uint32_t kAll = 0xffffffffu;
  // "Default", "Ground", ... for the named layers, "" for the others.
  static std::string_view Name(int layer);
  // The layer of that name, or -1.
  static int FromName(std::string_view name);
};

// Which layers collide with which; symmetric. Every world starts from the game's defaults.
class LayerMatrix {
 public:
  LayerMatrix();  // the game's matrix, see Layers.cpp
  static LayerMatrix AllCollide();

  bool Collides(int a, int b) const;
  void SetCollides(int a, int b, bool collide);
  std::uint32_t Mask(int layer) const;  // the layers `layer` collides with

 private:
  std::array<std::uint32_t, Layers::kCount> rows{};
};

}  // namespace rb
