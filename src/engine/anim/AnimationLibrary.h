// AnimationLibrary: every clip (NAME.json) and controller (NAME.controller.json) of one folder, loaded
// together so that a controller's clip names are checked at load time.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"

namespace rb {

class Engine;

inline constexpr std::string_view kFighterController = "fighter";  // assets/anim/fighter.controller.json

class AnimationLibrary {
 public:
  // Loads the folder; the first bad file throws AnimationLoadError with the file, the place and the fault.
  static std::shared_ptr<const AnimationLibrary> Load(const std::filesystem::path& folder);
  // Loads the folder once per Engine and keeps it among the engine's services. A failed load is
  // logged as an error once and gives null from then on, so fighters built from it go without animation.
  static std::shared_ptr<const AnimationLibrary> Shared(Engine& engine, const std::filesystem::path& folder);

  std::shared_ptr<const AnimationClip> Clip(std::string_view name) const;  // null when absent
  std::shared_ptr<const AnimatorController> Controller(std::string_view name) const;
  const std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>>& Clips() const { return clips; }
  const std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>& Controllers() const {
    return controllers;
  }

 private:
  std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips;
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers;
};

}  // namespace rb
