/*
 * Loads a folder of animation files into two maps by name and hands the result out as shared,
 * read-only data. Load sorts the files into clips and controllers, builds the clips first and then
 * the controllers, which look their clips up in the half-built library. Shared wraps Load with a
 * cache kept among the engine's services and turns load failures into a log entry and a null
 * result.
 */
#include "engine/anim/AnimationLibrary.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/anim/AnimJson.h"
#include "engine/anim/AnimationLoadError.h"
#include "engine/core/Engine.h"

namespace rb {

namespace {

constexpr std::string_view kControllerSuffix = ".controller.json";

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

nlohmann::json ReadJson(const std::filesystem::path& file) {
  return AnimJson(file.string()).Parse(AnimJson::ReadFile(file));
}

// The per-Engine cache behind Shared(), one entry per folder.
struct AnimationLibraryCache {
  // A null entry records a folder whose load failed.
  std::map<std::filesystem::path, std::shared_ptr<const AnimationLibrary>> loaded;
};

}  // namespace

std::shared_ptr<const AnimationLibrary> AnimationLibrary::Load(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw AnimationLoadError(folder.string() + ": not a folder of animation clips");
  std::vector<std::filesystem::path> clipFiles, controllerFiles;
  // Only the opening of the folder reports through ec; stepping on and is_regular_file can throw
  // filesystem_error, which Shared catches as well.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string fileName = entry.path().filename().string();
    // Tested first, since a controller file ends in .json too and would otherwise be taken for a
    // clip.
    if (EndsWith(fileName, kControllerSuffix))
      controllerFiles.push_back(entry.path());
    else if (entry.path().extension() == ".json")
      clipFiles.push_back(entry.path());
  }
  if (ec) throw AnimationLoadError(folder.string() + ": cannot be listed (" + ec.message() + ")");
  // Sorted, so a broken folder always reports the same file first.
  std::sort(clipFiles.begin(), clipFiles.end());
  std::sort(controllerFiles.begin(), controllerFiles.end());

  auto lib = std::make_shared<AnimationLibrary>();
  for (const auto& file : clipFiles) {
    std::string name = file.stem().string();
    lib->clips[name] =
        std::make_shared<const AnimationClip>(AnimationClip::FromJson(ReadJson(file), name, file.string()));
  }
  // Used only once the clips are all in, so a controller can find each clip of the folder whatever
  // the file names' order.
  auto lookup = [&](std::string_view name) { return lib->Clip(name); };
  for (const auto& file : controllerFiles) {
    std::string fileName = file.filename().string();
    // fighter.controller.json gives fighter; stem() would leave fighter.controller.
    std::string name = fileName.substr(0, fileName.size() - kControllerSuffix.size());
    lib->controllers[name] = AnimatorController::FromJson(ReadJson(file), name, file.string(), lookup);
  }
  return lib;
}

std::shared_ptr<const AnimationLibrary> AnimationLibrary::Shared(Engine& engine, const std::filesystem::path& folder) {
  auto* cache = engine.Service<AnimationLibraryCache>();
  if (!cache) {
    engine.GetServices().Provide<AnimationLibraryCache>(std::make_shared<AnimationLibraryCache>());
    cache = engine.Service<AnimationLibraryCache>();
  }
  // assets/./anim and assets/anim become one key; a relative and an absolute spelling of the same
  // folder stay separate entries.
  auto key = folder.lexically_normal();
  if (auto it = cache->loaded.find(key); it != cache->loaded.end()) return it->second;
  std::shared_ptr<const AnimationLibrary> lib;
  try {
    lib = Load(folder);
  } catch (const AnimationLoadError& e) {
    engine.GetLog().Error(e.what());
  } catch (const std::filesystem::filesystem_error& e) {
    engine.GetLog().Error(folder.string() + ": " + e.what());
  }
  // Stored even when null, so a broken folder is neither read nor logged again.
  cache->loaded[key] = lib;
  return lib;
}

// The map's std::less<> lets find take the string_view without building a string.
std::shared_ptr<const AnimationClip> AnimationLibrary::Clip(std::string_view name) const {
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second;
}

std::shared_ptr<const AnimatorController> AnimationLibrary::Controller(std::string_view name) const {
  auto it = controllers.find(name);
  return it == controllers.end() ? nullptr : it->second;
}

}  // namespace rb
