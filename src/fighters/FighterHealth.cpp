/*
 * Carries a weapon's blow around the damage call, so that Report, reached from within TakeDamage,
 * can tell the listeners which blow did it.
 */
#include "fighters/FighterHealth.h"

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Trace.h"
#include "fighters/HealthDisplay.h"

namespace rb {

void FighterHealth::TakeBlow(const Blow& blow) {
  // Put back afterwards, so a blow landed on this fighter from inside a listener leaves the outer
  // one in place for its own Report.
  const Blow* outer = landing;
  landing = &blow;
  TakeDamage(blow.damage);
  landing = outer;
}

void FighterHealth::Report(float taken, bool blocked, bool killing) {
  // Stands in when no TakeBlow is running: null attacker, empty weapon, zero impulse.
  static const Blow kConsole{};
  const Blow& blow = landing ? *landing : kConsole;
  if (landing && GetEngine().GetTrace().Enabled()) {  // no record built for nobody: a blow allocates nothing
    GetEngine().GetTrace().Record("hit", {{"attacker", blow.attacker ? blow.attacker->Path() : std::string()},
                                          {"target", Object().Path()},
                                          {"weapon", blow.weapon},
                                          {"damage", taken},
                                          {"blocked", blocked},
                                          {"impulse", glm::length(blow.impulse)}});
  }
  damaged.Raise(DamageReport{Object(), blow, taken, blocked, killing});
}

bool FighterHealth::RunDeathSteps() {
  if (deathHandled) return false;
  // Set before the signal goes out: a listener that hits the body again cannot start the steps
  // twice.
  deathHandled = true;
  health::RecordDeath(Object());
  died.Raise(Object());
  health::ClearEnemyTargets(GetScene(), Object());
  return true;
}

}  // namespace rb
