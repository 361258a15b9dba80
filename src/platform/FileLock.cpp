/*
 * Keeps a second game out of a folder with a non-blocking flock on a lock file. TryAcquire stores
 * the locked descriptor in `fd`, and the lock lasts while that stays open, until Release or the
 * destructor. The process id in the file is read back only to word the busy message.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace rb {

namespace {

// Accepts nothing but digits after trimming: "1234\n" gives "1234", while "12a" or an empty file
// gives an empty string.
std::string ReadHolder(int fd) {
  char buffer[32] = {};
  ssize_t got = pread(fd, buffer, sizeof buffer - 1, 0);
  if (got <= 0) return {};
  std::string_view text(buffer, static_cast<std::size_t>(got));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  for (char c : text) {
    if (c < '0' || c > '9') return {};
  }
  return std::string(text);
}

}  // namespace

FileLock::FileLock(std::filesystem::path lockFile) : path(std::move(lockFile)) {}

FileLock::~FileLock() { Release(); }

FileLock::Result FileLock::TryAcquire() {
  // Opening the file again would make a separate flock owner, which would conflict with the lock
  // this object already holds.
  if (fd >= 0) return Result::Acquired;
  problem.clear();
  // Opened without O_TRUNC, since a failed attempt must not wipe the holder's process id.
  // O_CLOEXEC keeps programs started by exec from inheriting the lock.
  int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (file < 0) {
    problem = "Could not open the lock file '" + path.string() + "': " + std::strerror(errno);
    return Result::Failed;
  }
  if (flock(file, LOCK_EX | LOCK_NB) != 0) {
    // Saved now, as the calls below may change errno.
    int reason = errno;
    if (reason == EWOULDBLOCK) {
      std::string holder = ReadHolder(file);
      problem = "The data folder '" + path.parent_path().string() + "' is in use by another running game" +
                (holder.empty() ? std::string() : " (process " + holder + ")") + "; its lock is '" + path.string() +
                "'";
      close(file);
      return Result::Busy;
    }
    problem = "Could not lock '" + path.string() + "': " + std::strerror(reason);
    close(file);
    return Result::Failed;
  }
  // The process id is only for the message a second game prints; the lock itself is the flock.
  std::string pid = std::to_string(getpid()) + "\n";
  // Done only once the lock is held. Without the truncation, a shorter id would leave the tail of
  // a longer old one behind.
  if (ftruncate(file, 0) == 0) {
    [[maybe_unused]] ssize_t written = pwrite(file, pid.data(), pid.size(), 0);
  }
  fd = file;
  return Result::Acquired;
}

// Does nothing when no lock is held, so the destructor may follow an explicit call. The file
// itself stays on disk.
void FileLock::Release() {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
  fd = -1;
}

}  // namespace rb
