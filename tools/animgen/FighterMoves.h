// FighterMoves: every move a fighter has, and the fighter controller that plays them, as the files of
// assets/anim: file name -> JSON text, in a fixed order, the same on every run.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rb::animgen {

std::vector<std::pair<std::string, std::string>> FighterAnimationFiles();

}  // namespace rb::animgen
