// ContentScenario: scenario conditions about the match, for the game's own scenario tests:
//
//   {"sounds": ["tick", 3]}                  that clip has played exactly 3 times in this run
//   {"deaths": ["Ai", 2]}                    exactly 2 fighters with that tag (or object name) have died
//   {"field": ["GameManager", "GameManager.enemiesAlive", 0]}
//   {"field": ["Player", "position.z", ">", -6.5]}
//                                            a value an object shows in snapshots: "position.x|y|z",
//                                            "active", or COMPONENT.FIELD as its Describe() writes it;
//                                            compared with ==, !=, <, <=, > or >= (== when left out)
//
// The first two read the trace, which they keep in memory from the scenario's start.
#pragma once

namespace rb {

class ScenarioRunner;

void RegisterContentScenario(ScenarioRunner& runner);

}  // namespace rb
