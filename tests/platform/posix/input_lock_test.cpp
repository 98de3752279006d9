// The lock that makes one user's runs take turns on a file: a lock file in
// the work directory, named by the file's identity. A run behind another
// run says so once, within a second, and gives up after ten seconds (on a
// clock the test runs); a lock file that its holder removes meanwhile is
// not taken for held; a file system without locks is gone on without; the
// clean-up removes the lock files nobody holds and nothing else.
#include "platform/posix/input_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/posix/file_system.h"
#include "platform/testing/test_machine.h"
#include "support/failing_sys_calls.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"

namespace zobrix::posix {
namespace {

using std::chrono::milliseconds;
using testing::FailingSysCalls;
using testing::ListDirectory;
using testing::ReadFile;
using testing::TempDir;

// Time passes only in the waiter's own pauses; watch runs at each pause.
class FakeClock : public WaitClock {
 public:
  std::chrono::steady_clock::time_point Now() override { return start_ + elapsed_; }
  void Pause(milliseconds duration) override {
    elapsed_ += duration;
    if (watch) watch();
  }
  milliseconds elapsed() const { return elapsed_; }
  std::function<void()> watch;

 private:
  std::chrono::steady_clock::time_point start_{};
  milliseconds elapsed_{0};
};

// Another run of the same user that holds a file: a file layer of its own
// over the same work directory.
struct OtherRun {
  OtherRun(const std::string& work_directory, const std::string& path)
      : files(std::make_unique<DriveTable>(work_directory)),
        held(files.TryOpenLocked(path, LockWait::DoNotWait, {})) {}
  PosixFileSystem files;
  std::optional<File> held;
};

std::vector<std::string> LockFilesIn(const std::string& directory) {
  std::vector<std::string> locks;
  for (const std::string& name : ListDirectory(directory)) {
    if (IsInputLockName(name)) locks.push_back(name);
  }
  return locks;
}

TEST(InputLockTest, ARunBehindAnotherRunSaysSoWithinASecondAndGivesUpAfterTenSeconds) {
  const std::vector<testing::RewriteCase> all = testing::RewriteCasesWithVariants();
  for (const char* name :
       {"remove", "add", "checksum", "checksum_output", "ips_patch", "ips_patch_output"}) {
    const testing::RewriteCase c = testing::RewriteCaseNamed(all, name);
    TempDir dir;
    c.Prepare(dir.path());
    const std::string held_path = dir.File(c.destination);
    TestMachine m(c.ArgumentsIn(dir.path()));
    OtherRun other(m.WorkDirectory(), held_path);
    ASSERT_TRUE(other.held) << name;
    FakeClock clock;
    std::optional<milliseconds> noticed;
    clock.watch = [&] {
      if (!noticed && !m.Notices().empty()) noticed = clock.elapsed();
    };
    m.SetWaitClock(clock);
    EXPECT_EQ(RunZobrix(m), 5) << name;
    EXPECT_EQ(m.RuntimeErrorReport(), "5 " + held_path + ": " + FileInUseReason) << name;
    EXPECT_EQ(m.Notices(), std::vector<std::string>{LockWaitLine(held_path)}) << name;
    ASSERT_TRUE(noticed) << name;
    EXPECT_LE(*noticed, milliseconds(1000)) << name;
    EXPECT_GE(clock.elapsed(), milliseconds(10000)) << name;
    EXPECT_LT(clock.elapsed(), milliseconds(10100)) << name;
    EXPECT_TRUE(testing::SameBytes(ReadFile(held_path), c.OldContent())) << name;
    // Only the other run's lock is left.
    EXPECT_EQ(LockFilesIn(m.WorkDirectory()).size(), 1u) << name;
  }
}

TEST(InputLockTest, TheLockFileGoesWithItsHolderAndTheNextRunTakesItAtOnce) {
  TempDir dir;
  TempDir work;
  const std::string path = dir.File("game.gb");
  testing::WriteFile(path, testing::PlainRom(32768, 3));
  {
    OtherRun first(work.path(), path);
    ASSERT_TRUE(first.held);
    EXPECT_EQ(LockFilesIn(work.path()).size(), 1u);
    PosixFileSystem second(std::make_unique<DriveTable>(work.path()));
    EXPECT_THROW(second.TryOpenLocked(path, LockWait::DoNotWait, {}), IoError);
  }
  EXPECT_TRUE(LockFilesIn(work.path()).empty());
  OtherRun next(work.path(), path);
  EXPECT_TRUE(next.held);
}

// The holder removes its lock file between this run's open of it and the
// lock: the file this run then locks is no lock any more.
class RemovedUnderTheLock : public FailingSysCalls {
 public:
  int Flock(int fd, int operation) override {
    if (!done_ && lock_path_.empty() == false) {
      done_ = true;
      ::unlink(lock_path_.c_str());
    }
    return FailingSysCalls::Flock(fd, operation);
  }
  int Open(const char* path, int flags, mode_t mode) override {
    const std::string opened = path;
    if (!done_ && IsInputLockName(opened.substr(opened.rfind('/') + 1))) lock_path_ = opened;
    return FailingSysCalls::Open(path, flags, mode);
  }

 private:
  std::string lock_path_;
  bool done_ = false;
};

TEST(InputLockTest, ALockFileItsHolderRemovedMeanwhileIsNotTakenForHeld) {
  TempDir dir;
  TempDir work;
  const std::string path = dir.File("game.gb");
  testing::WriteFile(path, testing::PlainRom(32768, 4));
  RemovedUnderTheLock sys;
  PosixFileSystem run(std::make_unique<DriveTable>(work.path()), sys);
  std::optional<File> held = run.TryOpenLocked(path, LockWait::DoNotWait, {});
  ASSERT_TRUE(held);
  // The lock is real: another run cannot take it.
  PosixFileSystem other(std::make_unique<DriveTable>(work.path()));
  EXPECT_THROW(other.TryOpenLocked(path, LockWait::DoNotWait, {}), IoError);
}

TEST(InputLockTest, AWorkDirectoryWithoutLocksIsGoneOnWithoutOneAndKeepsNothing) {
  for (const int error : {ENOLCK, EINVAL, EOPNOTSUPP}) {
    TempDir dir;
    TempDir work;
    const std::string path = dir.File("game.gb");
    const std::string image = testing::PlainRom(32768, 5);
    testing::WriteFile(path, image);
    // No lock is ever given there.
    FailingSysCalls sys;
    for (int nth = 1; nth <= 4; ++nth) sys.FailNth(FailingSysCalls::Call::Flock, nth, error);
    PosixFileSystem run(std::make_unique<DriveTable>(work.path()), sys);
    EXPECT_TRUE(run.TryOpenLocked(path, LockWait::Wait, {})) << error;
    EXPECT_TRUE(LockFilesIn(work.path()).empty()) << error;
    // A whole command goes on too.
    FailingSysCalls command_sys;
    TestMachine m({"a", path}, command_sys);
    command_sys.FailNth(FailingSysCalls::Call::Flock, 1, error);
    EXPECT_EQ(RunZobrix(m), 0) << error << ": " << m.RuntimeErrorReport();
    EXPECT_EQ(ReadFile(path).size(), image.size() + 512) << error;
    EXPECT_TRUE(LockFilesIn(m.WorkDirectory()).empty()) << error;
  }
}

TEST(InputLockTest, TheCleanUpRemovesTheLockFilesNobodyHoldsAndNothingElse) {
  TempDir dir;
  TempDir work;
  const std::string path = dir.File("game.gb");
  testing::WriteFile(path, testing::PlainRom(32768, 6));
  OtherRun live(work.path(), path);
  ASSERT_TRUE(live.held);
  const std::string held_name = LockFilesIn(work.path()).at(0);
  const std::string idle = "file.0000000000000801.00000000000a1b2c.lock";
  const std::vector<std::string> look_alikes = {
      "file.801.a1b2c.lock", "file.0000000000000801.00000000000a1b2c.lock.old",
      "file.0000000000000801.00000000000A1B2C.lock", "run.lock"};
  testing::WriteFile(work.File(idle), "");
  for (const std::string& name : look_alikes) testing::WriteFile(work.File(name), "keep");
  DeleteIdleInputLocks(SysCalls::Posix(), work.path());
  std::vector<std::string> expected = look_alikes;
  expected.push_back(held_name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDirectory(work.path()), expected);
}

}  // namespace
}  // namespace zobrix::posix
