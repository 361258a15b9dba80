#include "match/MatchCommands.h"

#include <fmt/format.h>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "fighters/AiHP.h"
#include "fighters/PlayerHP.h"

namespace rb {

namespace {

// A fighter's health, whichever kind it carries (the player's wins, as for an enemy weapon's hit).
struct Target {
  std::string name;
  Ref<PlayerHP> player;
  Ref<AiHP> enemy;
};

std::vector<Target> FindTargets(const Scene& scene, const std::string& nameOrTag) {
  std::vector<Target> byName, byTag;
  for (SceneObject* o : scene.AllObjects(false)) {
    Target t{o->Name(), o->GetComponent<PlayerHP>(), o->GetComponent<AiHP>()};
    if (!t.player && !t.enemy) continue;
    if (o->Name() == nameOrTag)
      byName.push_back(t);
    else if (o->Tag() == nameOrTag)
      byTag.push_back(t);
  }
  // A name is the more precise address; a tag applies only when no fighter has that name.
  return byName.empty() ? byTag : byName;
}

ConsoleResult Damage(Engine& engine, const ConsoleArgs& args) {
  const std::string& target = args.Str(0);
  double amount = args.Float(1);
  if (!std::isfinite(amount)) return {false, "AMOUNT must be a finite number"};
  Scene* scene = engine.CurrentScene();
  if (!scene) return {false, "no scene is loaded"};
  std::vector<Target> targets = FindTargets(*scene, target);
  if (targets.empty()) return {false, fmt::format("no fighter named or tagged '{}'", target)};
  std::string report;
  for (const Target& t : targets) {
    // Each hit may kill and end the match; the Refs keep later targets safe whatever happens.
    float hp = 0.0f;
    if (PlayerHP* p = t.player.Get()) {
      p->TakeDamage(static_cast<float>(amount));
      hp = p->hP;
    } else if (AiHP* e = t.enemy.Get()) {
      e->TakeDamage(static_cast<float>(amount));
      hp = e->hP;
    } else {
      continue;
    }
    if (!report.empty()) report += ", ";
    report += fmt::format("{} (hP {})", t.name, hp);
  }
  return {true, fmt::format("damage {} to {}", amount, report)};
}

}  // namespace

void RegisterMatchCommands(Engine& engine) {
  engine.GetConsole().Register(
      "damage", {{"TARGET", ArgKind::String}, {"AMOUNT", ArgKind::Float}},
      "deals AMOUNT to the fighter named TARGET, or to every fighter tagged TARGET (Ai, Player), "
      "through its health as a weapon's hit does",
      [&engine](const ConsoleArgs& args) { return Damage(engine, args); });
}

}  // namespace rb
