// PrefsCommands: the console's view of the preference store, through its real operations:
//   pref get KEY               the value and its type, or that the key is not set
//   pref set KEY TYPE VALUE    TYPE is bool, int, float or string; a set with the important flag,
//                              so a changed value reaches the disk at once
// The store is looked up in the engine's services when a command runs.
#pragma once

namespace rb {

class Engine;

void RegisterPrefsCommands(Engine& engine);

}  // namespace rb
