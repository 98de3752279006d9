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
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

// The image's own flock, taken beside the lock file where nobody holds it,
// so that tools that list locks see the file in use; it goes with the file.
TEST(InputLockTest, ALockedOpenHoldsTheFilesOwnFlockUntilItIsClosed) {
  TempDir dir;
  TempDir work;
  const std::string path = dir.File("game.gb");
  testing::WriteFile(path, testing::PlainRom(32768, 3));
  const auto flock_is_free = [&path] {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
  };
  {
    OtherRun run(work.path(), path);
    ASSERT_TRUE(run.held);
    EXPECT_FALSE(flock_is_free());
  }
  EXPECT_TRUE(flock_is_free());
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

// Another run's sweep of idle lock files, started on a thread of its own.
// It says when it is done, when it has come to the work directory's lock
// (where it may have to wait), or when it holds a lock file it is about to
// remove; there it stays until let go.
class SweepingRun : public SysCalls {
 public:
  explicit SweepingRun(std::string work_directory) : work_directory_(std::move(work_directory)) {}
  ~SweepingRun() override {
    LetGo();
    if (thread_.joinable()) thread_.join();
  }
  void Start() {
    thread_ = std::thread([this] {
      DeleteIdleInputLocks(*this, work_directory_);
      Tell(done_);
    });
  }
  void WaitUntilDoneOrWaitingOrHolding() {
    std::unique_lock<std::mutex> hold(mutex_);
    told_.wait(hold, [this] { return done_ || at_lock_ || holding_; });
  }
  void LetGo() { Tell(let_go_); }
  void Join() { thread_.join(); }
  int Flock(int fd, int operation) override {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) Tell(at_lock_);
    return SysCalls::Flock(fd, operation);
  }
  int Unlink(const char* path) override {
    Tell(holding_);
    std::unique_lock<std::mutex> hold(mutex_);
    told_.wait(hold, [this] { return let_go_; });
    hold.unlock();
    return SysCalls::Unlink(path);
  }

 private:
  void Tell(bool& flag) {
    std::lock_guard<std::mutex> hold(mutex_);
    flag = true;
    told_.notify_all();
  }

  std::string work_directory_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable told_;
  bool done_ = false;
  bool at_lock_ = false;
  bool holding_ = false;
  bool let_go_ = false;
};

// Lets the other run's sweep in right after the lock file is made, before
// it is locked.
class SweepAfterTheMake : public SysCalls {
 public:
  SweepAfterTheMake(std::string lock_directory, SweepingRun& sweep)
      : lock_directory_(std::move(lock_directory)), sweep_(sweep) {}
  int Open(const char* path, int flags, mode_t mode) override {
    const int fd = SysCalls::Open(path, flags, mode);
    if (!started_ && (flags & O_CREAT) != 0 &&
        std::string_view(path).starts_with(lock_directory_ + "/file.")) {
      started_ = true;
      sweep_.Start();
      sweep_.WaitUntilDoneOrWaitingOrHolding();
    }
    return fd;
  }

 private:
  std::string lock_directory_;
  SweepingRun& sweep_;
  bool started_ = false;
};

// A sweep that comes between the make and the lock of a lock file waits
// for the take: it neither takes the fresh file for a killed run's nor
// makes the run that made it see a busy file.
TEST(InputLockTest, SweepBetweenTheMakeAndTheLockOfALockFileLeavesItToItsRun) {
  TempDir work;
  SweepingRun sweep(work.path());
  SweepAfterTheMake sys(work.path(), sweep);
  FakeClock clock;
  FileStamp identity;
  identity.device = 0x801;
  identity.inode = 0xa1b2c;
  identity.size = 32768;
  std::unique_ptr<FileHold> lock;
  EXPECT_NO_THROW(
      lock = TakeInputLock(sys, clock, work.path(), identity, LockWait::DoNotWait, {}, "game.gb"));
  EXPECT_NE(lock, nullptr);
  sweep.Join();
  EXPECT_EQ(LockFilesIn(work.path()).size(), 1u) << "the sweep removed the held lock file";
}

}  // namespace
}  // namespace zobrix::posix
