/*
 * Builds the per-user folder paths from an environment lookup passed in by the caller, and
 * prepares the one for saved data. The Default functions differ only in the variable and fallback
 * they hand to XdgDir, which turns to HomeDir when the variable is no use; an empty path means
 * that no home was found. ResolveDataDir picks the flag or the default and passes it to
 * EnsureDirectory, the step that touches the disk.
 */
#include "platform/DataPaths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

namespace rb {

namespace {

constexpr const char* kAppFolder = "ragbrawl";

// An unset, empty or relative value falls through to the home folder. XDG_DATA_HOME=/srv/d gives
// /srv/d/ragbrawl; unset, with HOME=/home/u, it gives /home/u/.local/share/ragbrawl.
std::filesystem::path XdgDir(const EnvLookup& env, const char* variable, const char* fallback) {
  if (auto value = env(variable); value && !value->empty()) {
    std::filesystem::path path(*value);
    if (path.is_absolute()) return path / kAppFolder;
  }
  auto home = HomeDir(env);
  if (home.empty()) return {};
  return home / fallback / kAppFolder;
}

}  // namespace

EnvLookup ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied at once, because a later change to the environment may invalidate getenv's pointer.
    return std::string(value);
  };
}

std::filesystem::path HomeDir(const EnvLookup& env) {
  if (auto home = env("HOME"); home && !home->empty()) return *home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no limit to report, hence the fixed size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry still yields 0, with `found` left null, so both are checked. The
  // strings in `entry` live in `buffer`; returning a path copies the text before the buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  return {};
}

std::filesystem::path DefaultDataDir(const EnvLookup& env) { return XdgDir(env, "XDG_DATA_HOME", ".local/share"); }

std::filesystem::path DefaultCacheDir(const EnvLookup& env) { return XdgDir(env, "XDG_CACHE_HOME", ".cache"); }

std::filesystem::path DefaultConfigDir(const EnvLookup& env) { return XdgDir(env, "XDG_CONFIG_HOME", ".config"); }

std::filesystem::path DefaultStateDir(const EnvLookup& env) { return XdgDir(env, "XDG_STATE_HOME", ".local/state"); }

bool EnsureDirectory(Log& log, const std::filesystem::path& dir, std::string_view what) {
  std::error_code error;
  if (std::filesystem::is_directory(dir, error)) return true;
  MakePrivateDirectories(dir, error);
  // Checked again because something other than a folder may hold the name, which the message
  // reports when there is no error code.
  if (error || !std::filesystem::is_directory(dir)) {
    log.Errorf("Could not create the {} folder '{}': {}", what, dir.string(),
               error ? error.message() : std::string("a file of that name is in the way"));
    return false;
  }
  return true;
}

std::optional<std::filesystem::path> ResolveDataDir(Log& log, const std::optional<std::filesystem::path>& dataDirFlag,
                                                    const EnvLookup& env) {
  std::filesystem::path dir;
  if (dataDirFlag) {
    // An empty flag is refused rather than treated as absent, so a mistyped option does not
    // silently use the default folder.
    if (dataDirFlag->empty()) {
      log.Error("--data-dir needs a folder name");
      return std::nullopt;
    }
    std::error_code error;
    dir = std::filesystem::absolute(*dataDirFlag, error);
    // If the path can't be made absolute, it is used as given.
    if (error) dir = *dataDirFlag;
  } else {
    dir = DefaultDataDir(env);
    if (dir.empty()) {
      log.Error("Could not find a folder for saved data: neither XDG_DATA_HOME nor HOME is set; use --data-dir");
      return std::nullopt;
    }
  }
  if (!EnsureDirectory(log, dir, "data")) return std::nullopt;
  return dir;
}

}  // namespace rb
