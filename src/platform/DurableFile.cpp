#include "platform/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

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

}  // namespace

bool WriteFileDurably(const std::filesystem::path& path, std::string_view text, std::string& reason) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    reason = "creating the folder '" + folder.string() + "' failed: " + error.message();
    return false;
  }
  std::filesystem::path temp = path;
  temp += kDurableTempSuffix;
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    reason = "creating '" + temp.string() + "' failed: " + Reason();
    return false;
  }
  auto fail = [&](const char* step) {
    reason = std::string(step) + " '" + temp.string() + "' failed: " + Reason();
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return false;
  };
  if (!WriteAll(fd, text)) return fail("writing");
  if (fsync(fd) != 0) return fail("syncing");
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail("closing");
  if (rename(temp.c_str(), path.c_str()) != 0) return fail("renaming");

  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) {
    reason = "syncing the folder '" + folder.string() + "' failed: " + Reason();
    if (dir >= 0) close(dir);
    return false;
  }
  close(dir);
  return true;
}

}  // namespace rb
