// Arenas: the four level grounds, each built from the renderer's primitives and static colliders on the
// Ground layer: a floor, obstacles to fight around, walls that keep every fighter in, the sun and the
// sky. Each returns where the fighters start and how far the playable ground reaches.
//
//   "Game"   BuildSandRing    a sand ring walled in stone
//   "Game 2" BuildMeadow      a meadow fenced in timber
//   "Game 3" BuildCastleYard  a snowy castle yard
//   "Game 4" BuildBridge      a stone bridge over a gorge with parapets
#pragma once

#include <glm/glm.hpp>

#include <string_view>
#include <vector>

#include "engine/core/Ref.h"

namespace rb {

class Scene;
class SceneObject;

struct ArenaLayout {
  Ref<SceneObject> playerSpawn;               // "PlayerSpawnPoint"
  std::vector<Ref<SceneObject>> enemySpawns;  // "EnemySpawnPoint 1" ... at least six
  // The playable ground on the floor plane (x, z): every fighter stays inside it.
  glm::vec2 boundsMin{0.0f};
  glm::vec2 boundsMax{0.0f};
  glm::vec3 skyColour{0.55f, 0.7f, 0.85f};  // the camera's clear colour, matching the fog
};

ArenaLayout BuildSandRing(Scene& scene);
ArenaLayout BuildMeadow(Scene& scene);
ArenaLayout BuildCastleYard(Scene& scene);
ArenaLayout BuildBridge(Scene& scene);

// The arena of a level scene by its name; the sand ring for any other name.
ArenaLayout BuildArenaFor(Scene& scene, std::string_view sceneName);

}  // namespace rb
