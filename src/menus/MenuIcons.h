// MenuIcons: the few pictures the menus draw (the sound toggle's speaker, on and off, and a padlock),
// painted in code so the game ships no image files for them. White on transparent: an Image's colour
// tints them.
#pragma once

#include <string>
#include <vector>

#include "engine/render/PixelImage.h"

namespace rb {

class Engine;

struct MenuIcon {
  std::string name;  // the sprite name
  PixelImage picture;
};

// Every icon, `size` pixels square.
std::vector<MenuIcon> PaintMenuIcons(int size = 96);
// Hands them to the engine's renderer, when it has one (headless runs have none).
void RegisterMenuIcons(Engine& engine);

inline constexpr const char* kSoundOnIcon = "icon.sound.on";
inline constexpr const char* kSoundOffIcon = "icon.sound.off";
inline constexpr const char* kLockIcon = "icon.lock";

}  // namespace rb
