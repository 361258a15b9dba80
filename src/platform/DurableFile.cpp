#include "platform/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/core/DataFile.h"

namespace rb {

namespace {

std::string Reason() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// A temp file of `name`: NAME.tmp (the old fixed name) or NAME.tmp-XXXXXX. With an empty `name`, of
// any file: the name ends in ".tmp" or holds ".tmp-".
bool IsTempOf(const std::string& file, std::string_view name) {
  const std::string suffix = kDurableTempSuffix;
  if (!name.empty()) {
    const std::string prefix = std::string(name) + suffix;
    return file.rfind(prefix, 0) == 0 && (file.size() == prefix.size() || file[prefix.size()] == '-');
  }
  return (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) ||
         file.find(suffix + "-") != std::string::npos;
}

// Moves the temp file to `target` without replacing anything there. A file system without
// RENAME_NOREPLACE gets a hard link and an unlink, which refuses an existing name just the same.
// One without hard links either (the browser's) gets a look and a rename: there a single tab
// writes at a time (the page's Web Lock), so nothing can come between the two.
int RenameNoReplace(const std::filesystem::path& temp, const std::filesystem::path& target) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (link(temp.c_str(), target.c_str()) == 0) {
    unlink(temp.c_str());
    return 0;
  }
  if (errno != EMLINK && errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
  struct stat there {};
  if (lstat(target.c_str(), &there) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return rename(temp.c_str(), target.c_str());
}

}  // namespace

std::filesystem::path DurableWriteTarget(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(target, error)) return target;
    std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) return target;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

void ClearStaleDurableTemps(const std::filesystem::path& folder, std::string_view name, std::chrono::seconds minAge) {
  std::error_code error;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!IsTempOf(it->path().filename().string(), name)) continue;
    std::error_code kind;
    if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;  // not ours: never a folder or a link
    if (minAge.count() > 0) {
      auto modified = it->last_write_time(kind);
      if (kind || now - modified < minAge) continue;
    }
    std::filesystem::remove(it->path(), kind);
  }
}

DurableWriteStatus WriteFileDurably(const std::filesystem::path& path, std::string_view text,
                                    const DurableWriteOptions& options, std::string& reason) {
  const std::filesystem::path target = DurableWriteTarget(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  if (options.createFolder) {
    std::error_code error;
    if (!MakePrivateDirectories(folder, error)) {
      reason = "creating the folder '" + folder.string() + "' failed: " + error.message();
      return DurableWriteStatus::Failed;
    }
  }
  const std::string name = target.filename().string();
  ClearStaleDurableTemps(
      folder, name,
      options.soleWriter ? std::chrono::seconds(0) : std::chrono::duration_cast<std::chrono::seconds>(kStaleTempAge));
  std::string pattern = (folder / (name + kDurableTempSuffix + "-XXXXXX")).string();
  int fd = mkostemp(pattern.data(), O_CLOEXEC);  // O_EXCL, mode 0600
  const std::filesystem::path temp = pattern;
  if (fd < 0) {
    reason = "creating a temporary file in '" + folder.string() + "' failed: " + Reason();
    return DurableWriteStatus::Failed;
  }
  auto fail = [&](const char* step) {
    reason = std::string(step) + " '" + temp.string() + "' failed: " + Reason();
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return DurableWriteStatus::Failed;
  };
  if (fchmod(fd, 0600) != 0) return fail("protecting");
  if (!WriteAll(fd, text)) return fail("writing");
  if (fsync(fd) != 0) return fail("syncing");
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail("closing");
  if (options.replace) {
    if (rename(temp.c_str(), target.c_str()) != 0) return fail("renaming");
  } else if (RenameNoReplace(temp, target) != 0) {
    if (errno != EEXIST) return fail("renaming");
    unlink(temp.c_str());
    reason = "'" + target.string() + "' is already there";
    return DurableWriteStatus::AlreadyThere;
  }

  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) {
    // The new content is in place, but may not survive a power cut; the caller retries next time.
    reason = "syncing the folder '" + folder.string() + "' failed: " + Reason();
    if (dir >= 0) close(dir);
    return DurableWriteStatus::Failed;
  }
  close(dir);
  return DurableWriteStatus::Written;
}

bool WriteFileDurably(const std::filesystem::path& path, std::string_view text, std::string& reason) {
  return WriteFileDurably(path, text, DurableWriteOptions{.createFolder = true}, reason) == DurableWriteStatus::Written;
}

}  // namespace rb
