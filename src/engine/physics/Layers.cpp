#include "engine/physics/Layers.h"

namespace rb {

namespace {
constexpr std::array<std::string_view, 8> kNames = {"Default", "Ground", "Player", "Ai",
                                                    "Ragdoll", "Weapon", "UI",     "Debris"};
}

std::string_view Layers::Name(int layer) {
  if (layer < 0 || layer >= static_cast<int>(kNames.size())) return {};
  return kNames[static_cast<std::size_t>(layer)];
}

int Layers::FromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<int>(i);
  return -1;
}

LayerMatrix::LayerMatrix() {
  rows.fill(Layers::kAll);
  // UI is never physical.
  for (int l = 0; l < Layers::kCount; ++l) SetCollides(Layers::kUI, l, false);
  // Scenery never moves, so it needs nothing against itself.
  SetCollides(Layers::kGround, Layers::kGround, false);
  // A fighter's capsule walks through limbs (its own and, once they lie on the floor, the dead's):
  // limbs are driven after the capsule, and bodies underfoot must not trip the living.
  SetCollides(Layers::kPlayer, Layers::kRagdoll, false);
  SetCollides(Layers::kAi, Layers::kRagdoll, false);
  // Limbs of different fighters pass each other: the capsules already keep fighters apart, weapons still
  // strike limbs, and limb-on-limb contacts were two thirds of a crowd's physics.
  SetCollides(Layers::kRagdoll, Layers::kRagdoll, false);
  // Blades pass each other: blocking is an animation, not a clash of colliders.
  SetCollides(Layers::kWeapon, Layers::kWeapon, false);
  // Debris lies on the scenery (and on other debris). A loose weapon that kept meeting limbs tied the
  // crowd's islands together (a living foot, the weapon, a corpse): the dead could never sleep, and a
  // brawl's physics doubled once the first weapons fell. (See PhysicsBody::SetLayerAtRest.)
  for (int l = 0; l < Layers::kCount; ++l)
    if (l != Layers::kGround && l != Layers::kDefault && l != Layers::kDebris) SetCollides(Layers::kDebris, l, false);
}

LayerMatrix LayerMatrix::AllCollide() {
  LayerMatrix m;
  m.rows.fill(Layers::kAll);
  return m;
}

bool LayerMatrix::Collides(int a, int b) const {
  if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return false;
  return (rows[static_cast<std::size_t>(a)] & Layers::Bit(b)) != 0;
}

void LayerMatrix::SetCollides(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return;
  auto& ra = rows[static_cast<std::size_t>(a)];
  auto& rb = rows[static_cast<std::size_t>(b)];
  if (collide) {
    ra |= Layers::Bit(b);
    rb |= Layers::Bit(a);
  } else {
    ra &= ~Layers::Bit(b);
    rb &= ~Layers::Bit(a);
  }
}

std::uint32_t LayerMatrix::Mask(int layer) const {
  if (layer < 0 || layer >= Layers::kCount) return 0;
  return rows[static_cast<std::size_t>(layer)];
}

}  // namespace rb
