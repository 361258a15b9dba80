/*
 * Checks that one lock at a time can hold a data folder, between processes as well as inside one.
 * Rivals run in forked children that report by exit code or pipe, and the parent does the
 * asserting. Release, the death of a holder and a missing folder are covered too, along with the
 * problem text a refused caller gets.
 */
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"

namespace rb {
namespace {

using rb::testing::TempDir;

// Runs `body` in a child process and returns its exit code.
template <typename Body>
int InChild(Body body) {
  pid_t child = fork();
  // _exit ends the child here, without the parent's copied exit handlers and without running on
  // into the remaining tests.
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which can't be mistaken for an exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileLockTest, SecondGameIsRefusedAndToldWhichFolderIsInUse) {
  TempDir dir;
  FileLock lock(FileLock::ForDataDir(dir.Path()));
  ASSERT_EQ(lock.TryAcquire(), FileLock::Result::Acquired);
  EXPECT_EQ(lock.TryAcquire(), FileLock::Result::Acquired) << "acquiring again while held is harmless";

  // Built before the fork, because getpid inside the child would give the child's own number.
  const std::string holder = "(process " + std::to_string(getpid()) + ")";
  EXPECT_EQ(InChild([&] {
              // Each failed check has its own exit code, so the number in the failure message
              // tells which one broke.
              FileLock other(FileLock::ForDataDir(dir.Path()));
              if (other.TryAcquire() != FileLock::Result::Busy) return 1;
              if (other.Problem().find("'" + dir.Path().string() + "' is in use") == std::string::npos) return 2;
              if (other.Problem().find(holder) == std::string::npos) return 3;
              return 0;
            }),
            0);

  lock.Release();
  EXPECT_EQ(InChild([&] {
              FileLock other(FileLock::ForDataDir(dir.Path()));
              return other.TryAcquire() == FileLock::Result::Acquired ? 0 : 1;
            }),
            0);
}

// Rules out a lock owned by the process as a whole, such as an fcntl record lock, where the second
// object would succeed.
TEST(FileLockTest, TwoLocksInOneProcessExcludeEachOtherToo) {
  TempDir dir;
  FileLock first(FileLock::ForDataDir(dir.Path()));
  FileLock second(FileLock::ForDataDir(dir.Path()));
  ASSERT_EQ(first.TryAcquire(), FileLock::Result::Acquired);
  EXPECT_EQ(second.TryAcquire(), FileLock::Result::Busy);
  first.Release();
  EXPECT_EQ(second.TryAcquire(), FileLock::Result::Acquired);
}

TEST(FileLockTest, AGameKilledWhileHoldingTheLockDoesNotBlockTheNext) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    FileLock lock(FileLock::ForDataDir(dir.Path()));
    char ok = lock.TryAcquire() == FileLock::Result::Acquired ? 'y' : 'n';
    // This byte tells the parent that the attempt is over. Without it the parent might try first
    // and take the lock itself.
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  FileLock lock(FileLock::ForDataDir(dir.Path()));
  EXPECT_EQ(lock.TryAcquire(), FileLock::Result::Busy);
  EXPECT_NE(lock.Problem().find("(process " + std::to_string(child) + ")"), std::string::npos) << lock.Problem();

  kill(child, SIGKILL);
  // kill returns before the child is gone, so the parent waits for its end before trying again.
  // SIGKILL runs no destructor, so the lock has to be freed by the system.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(lock.TryAcquire(), FileLock::Result::Acquired);
  close(ready[0]);
  close(ready[1]);
}

TEST(FileLockTest, MissingFolderFailsWithTheLockFileNamed) {
  TempDir dir;
  FileLock lock(FileLock::ForDataDir(dir / "missing"));
  EXPECT_EQ(lock.TryAcquire(), FileLock::Result::Failed);
  EXPECT_NE(lock.Problem().find((dir / "missing/.lock").string()), std::string::npos) << lock.Problem();
  EXPECT_FALSE(lock.Held());
}

}  // namespace
}  // namespace rb
