// FileLock: an advisory lock on a file, held for the life of the object, so that one running game
// owns its data folder.
#pragma once

#include <filesystem>
#include <string>

namespace rb {

class FileLock {
 public:
  enum class Result {
    Acquired,  // this object holds the lock
    Busy,      // another process holds it
    Failed,    // the lock file could not be opened or locked; Problem() says why
  };

  explicit FileLock(std::filesystem::path lockFile);
  ~FileLock();  // releases
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // The data folder's lock file.
  static std::filesystem::path ForDataDir(const std::filesystem::path& dataDir) { return dataDir / ".lock"; }

  // Never blocks. Locks with flock, which the kernel drops when the holder dies, so a crashed game
  // never leaves the folder locked. Acquiring again while held returns Acquired.
  Result TryAcquire();
  void Release();
  bool Held() const { return fd >= 0; }

  // After Busy or Failed, a sentence naming the lock file (and for Busy the holder's process id
  // when it wrote one).
  const std::string& Problem() const { return problem; }
  const std::filesystem::path& Path() const { return path; }

 private:
  std::filesystem::path path;
  int fd = -1;  // open and locked while held
  std::string problem;
};

}  // namespace rb
