// Who can keep a rewriting run of the real binary waiting. A flock on the
// image, by another user or by another program of the same user, keeps no
// run waiting: the runs take turns through a lock in the user's own work
// directory. Another ZOBRIX run of the same user does: the run behind it
// says so at once, naming the file, and goes on when that run ends.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/lock_wait.h"
#include "support/program_run.h"
#include "support/rewrite_cases.h"
#include "support/run_as_user.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

// A process that holds flock(LOCK_EX) on a file, as the user given (or as
// this test's own user), until it goes.
class FlockHolder {
 public:
  FlockHolder(const std::string& path, std::optional<UserIds> user) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      bool held = !user || (::setgroups(0, nullptr) == 0 && ::setgid(user->gid) == 0 &&
                            ::setuid(user->uid) == 0);
      const int fd = held ? ::open(path.c_str(), O_RDONLY) : -1;
      held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
      [[maybe_unused]] ssize_t n = ::write(ready[1], held ? "1" : "!", 1);
      char byte;
      while (::read(release[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_fd_ = release[1];
    char byte = 0;
    held_ = ::read(ready[0], &byte, 1) == 1 && byte == '1';
    ::close(ready[0]);
  }
  ~FlockHolder() {
    if (release_fd_ >= 0) ::close(release_fd_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  FlockHolder(const FlockHolder&) = delete;
  FlockHolder& operator=(const FlockHolder&) = delete;
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool held_ = false;
};

struct FlockedRun {
  const char* word;
  std::string keys;
  const char* success;
};

const FlockedRun FlockedRuns[] = {
    {"a", "", "Smart Card Header added successfully"},
    {"e", "X\r", "ROM title renamed"},
};

// Each run on an image another process holds a flock on ends at once with
// its own result.
void ExpectRunsGoOnPastAFlock(std::optional<UserIds> holder_user) {
  for (const FlockedRun& run : FlockedRuns) {
    TempDir dir;
    TempDir state;
    // The other user may reach the image and read it.
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir.File("game.gb");
    WriteFile(path, RomOfSize(65536, 21));
    ::chmod(path.c_str(), 0644);
    FlockHolder holder(path, holder_user);
    ASSERT_TRUE(holder.held()) << run.word;
    ProgramOptions options;
    options.arguments = {run.word, path};
    options.state_home = state.path();
    options.keys = run.keys;
    const ProgramResult result = RunProgram(options);
    EXPECT_TRUE(result.exited && result.exit_code == 0) << run.word << ": " << result.errors;
    EXPECT_NE(result.output.find(run.success), std::string::npos) << run.word << result.output;
    EXPECT_EQ(result.output.find(LockWaitLine(path)), std::string::npos) << run.word;
  }
}

TEST(ReliabilityLockHoldersTest, AFlockOnTheImageByAnotherUserKeepsNoRunWaiting) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start a process as another user";
  const std::optional<UserIds> nobody = NobodyIds();
  if (!nobody) GTEST_SKIP() << "this host has no user nobody to hold the lock";
  ExpectRunsGoOnPastAFlock(nobody);
}

TEST(ReliabilityLockHoldersTest, AFlockOnTheImageByAnotherProgramOfTheSameUserKeepsNoRunWaiting) {
  ExpectRunsGoOnPastAFlock(std::nullopt);
}

// The lock file of the image in the work directory, named by its identity.
std::string LockFileOf(const std::string& work_directory, const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  char name[64];
  std::snprintf(name, sizeof name, "file.%016llx.%016llx.lock",
                static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return work_directory + "/" + name;
}

// True once the process holds a flock on the file, as /proc/locks lists
// it: "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF".
bool HoldsFlockOn(pid_t pid, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  std::istringstream locks(ReadFile("/proc/locks"));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, owner, where;
    fields >> number >> kind;
    if (kind == "FLOCK" && fields >> mode >> access >> owner >> where &&
        owner == std::to_string(pid) &&
        where.substr(where.rfind(':') + 1) == std::to_string(st.st_ino)) {
      return true;
    }
  }
  return false;
}

// The first run sits at the title editor's key with the image held; the
// test ends the edit once the run behind it has shown its line.
class EditingRun {
 public:
  EditingRun(const std::string& path, const std::string& state_home) {
    ProgramOptions editor;
    editor.arguments = {"e", path};
    editor.state_home = state_home;
    editor.keep_input_open = true;
    program_.emplace(editor);
  }
  // True once it holds the image's lock (false: it ended first, or never
  // took it within the run's time limit: a hang is a failure).
  bool WaitUntilItHolds(const std::string& lock) {
    const auto limit = std::chrono::steady_clock::now() + ProgramOptions{}.time_limit;
    while (!HoldsFlockOn(program_->pid(), lock)) {
      if (program_->HasEnded() || std::chrono::steady_clock::now() > limit) return false;
    }
    return true;
  }
  ProgramResult Finish() {
    program_->SendKeys("X\r", true);
    return program_->Wait();
  }

 private:
  std::optional<RunningProgram> program_;
};

TEST(ReliabilityLockHoldersTest, ARunBehindAnotherRunOfItsUserSaysSoAndGoesOnWhenThatRunEnds) {
  // On a pipe, before its page; on a terminal, the patch with its page shown.
  for (const bool on_terminal : {false, true}) {
    const char* where = on_terminal ? "terminal" : "pipe";
    TempDir dir;
    TempDir state;
    const std::string path = dir.File("game.gb");
    const std::string image = RomOfSize(65536, 22);
    WriteFile(path, image);
    WriteFile(dir.File("fix.ips"), std::string("PATCH\x00\x01\x50\x00\x03", 10) + "abcEOF");
    EditingRun first(path, state.path());
    ASSERT_TRUE(first.WaitUntilItHolds(LockFileOf(state.File("zobrix"), path))) << where;

    ProgramOptions behind;
    behind.state_home = state.path();
    ProgramResult result;
    if (on_terminal) {
      behind.arguments = {"p", dir.File("fix.ips"), path};
      TerminalProgram run(behind, CookedTerminalModes());
      // Its bottom row shows what fits of the line.
      EXPECT_TRUE(run.WaitForOutput(LockWaitLine(path).substr(0, 79), std::chrono::seconds(30)))
          << run.output();
      const ProgramResult edited = first.Finish();
      EXPECT_TRUE(edited.exited && edited.exit_code == 0) << edited.errors;
      result = run.Wait();
    } else {
      behind.arguments = {"a", path};
      RunningProgram run(behind);
      EXPECT_TRUE(run.WaitForOutput(LockWaitLine(path) + "\n"));
      const ProgramResult edited = first.Finish();
      EXPECT_TRUE(edited.exited && edited.exit_code == 0) << edited.errors;
      result = run.Wait();
      // One line, before the page.
      EXPECT_EQ(result.output.find(LockWaitLine(path)), 0u) << result.output;
      EXPECT_EQ(result.output.find(LockWaitLine(path), 1), std::string::npos) << result.output;
    }
    EXPECT_TRUE(result.exited && result.exit_code == 0) << where << ": " << result.output;

    // The run behind worked on the image the editor left.
    const std::string left = ReadFile(path);
    const std::string plain = on_terminal ? left : left.substr(512);
    ASSERT_EQ(plain.size(), image.size()) << where;
    EXPECT_EQ(plain.compare(0x134, 2, "X "), 0) << where;
    if (on_terminal) {
      EXPECT_EQ(plain.compare(0x150, 3, "abc"), 0) << where;
    }
    EXPECT_EQ(ListDirectory(state.File("zobrix")), std::vector<std::string>{}) << where;
  }
}

}  // namespace
}  // namespace zobrix::testing
