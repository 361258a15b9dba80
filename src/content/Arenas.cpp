/*
 * Picks the arena builder by exact, case-sensitive scene name, so a misspelt name gets the sand
 * ring.
 */
#include "content/Arenas.h"

namespace rb {

ArenaLayout BuildArenaFor(Scene& scene, std::string_view sceneName) {
  if (sceneName == "Game 2") return BuildMeadow(scene);
  if (sceneName == "Game 3") return BuildCastleYard(scene);
  if (sceneName == "Game 4") return BuildBridge(scene);
  return BuildSandRing(scene);
}

}  // namespace rb
