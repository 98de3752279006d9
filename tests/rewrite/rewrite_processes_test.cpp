// Runs of the real program that rewrite files: programs sharing one work
// drive side by side, a run killed in the middle of its commit, and a title
// edit ended by a signal. None leaves a destination half-written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/rewrite_fixture.h"
#include "support/rewrite_cases.h"

namespace zobrix::testing {
namespace {

// The built program, started with a work drive under state_home and keys
// on its standard input; its output goes nowhere.
struct RunningProgram {
  pid_t pid = -1;
  int key_fd = -1;  // open while the program may still wait for keys
};

extern "C" char** environ;

RunningProgram StartProgramWithKeysOpen(const std::vector<std::string>& arguments,
                                        const std::string& state_home) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> strings = {ZOBRIX_BINARY};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : strings) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"XDG_STATE_HOME=" + state_home};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string_view(*variable).rfind("XDG_STATE_HOME=", 0) != 0) {
      environment.emplace_back(*variable);
    }
  }
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);

  int key_pipe[2];
  if (::pipe(key_pipe) != 0) return {};
  const int null_fd = ::open("/dev/null", O_WRONLY);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(key_pipe[0], STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    ::close(key_pipe[0]);
    ::close(key_pipe[1]);
    ::close(null_fd);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(key_pipe[0]);
  ::close(null_fd);
  return RunningProgram{pid, key_pipe[1]};
}

pid_t StartProgram(const std::vector<std::string>& arguments, const std::string& state_home,
                   const std::string& keys) {
  const RunningProgram program = StartProgramWithKeysOpen(arguments, state_home);
  if (!keys.empty()) {
    [[maybe_unused]] ssize_t ignored = ::write(program.key_fd, keys.data(), keys.size());
  }
  ::close(program.key_fd);
  return program.pid;
}

int WaitForProgram(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(RewriteConcurrencyTest, ProgramsSharingOneWorkDriveEachRewriteTheirOwnFile) {
  TempDir state_home;
  const std::vector<RewriteCase> scenarios = RewriteCasesWithVariants();
  for (int round = 0; round < 3; ++round) {
    std::vector<TempDir> dirs(scenarios.size());
    std::vector<pid_t> pids;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
      scenarios[i].Prepare(dirs[i].path());
      pids.push_back(StartProgram(scenarios[i].ArgumentsIn(dirs[i].path()), state_home.path(),
                                  scenarios[i].keys));
    }
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
      const int status = WaitForProgram(pids[i]);
      ASSERT_TRUE(WIFEXITED(status)) << scenarios[i].name;
      EXPECT_EQ(WEXITSTATUS(status), 0) << scenarios[i].name;
      EXPECT_EQ(ReadFile(dirs[i].File(scenarios[i].destination)), scenarios[i].expected)
          << scenarios[i].name;
    }
  }
  // Every run deleted its own work file and lock.
  EXPECT_TRUE(ListDirectory(state_home.File("zobrix")).empty());
}

// True while the process holds a file open in directory other than the
// input itself: the replacement of pass 2.
bool HoldsReplacementIn(pid_t pid, const std::string& directory, const std::string& input) {
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fd_dir, error)) {
    char target[4096];
    const ssize_t n = ::readlink(entry.path().c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string link(target, static_cast<std::size_t>(n));
    if (link.rfind(directory + "/", 0) == 0 && link != input) return true;
  }
  return false;
}

TEST(RewriteKillTest, RunKilledDuringPass2LeavesTheInputAndTheNextRunCleansUp) {
  TempDir state_home;
  TempDir dir;
  const std::string input = dir.File("big.gb");
  const std::string image = PlainRom(32u << 20, 21);
  WriteFile(input, image);
  bool killed_in_pass2 = false;
  for (int attempt = 0; attempt < 5 && !killed_in_pass2; ++attempt) {
    const pid_t pid = StartProgram({"a", input}, state_home.path(), "");
    ASSERT_GT(pid, 0);
    for (;;) {
      if (HoldsReplacementIn(pid, dir.path(), input)) {
        ::kill(pid, SIGKILL);
        killed_in_pass2 = true;
        break;
      }
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) break;  // ended before we saw pass 2
    }
    if (killed_in_pass2) {
      const int status = WaitForProgram(pid);
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      WriteFile(input, image);  // the run finished: start again
    }
  }
  ASSERT_TRUE(killed_in_pass2) << "no run was caught in pass 2";
  EXPECT_TRUE(ReadFile(input) == image);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"big.gb"}));
  // The killed run's work file is still there ...
  EXPECT_FALSE(ListDirectory(state_home.File("zobrix")).empty());
  // ... until the next run, whatever it does, cleans the work drive.
  const int status = WaitForProgram(StartProgram({}, state_home.path(), ""));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(ListDirectory(state_home.File("zobrix")).empty());
}

// The state letter of /proc/<pid>/stat: R running, S sleeping, ...
char ProcessState(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

TEST(RewriteKillTest, InterruptedTitleEditLeavesTheInputAsItWas) {
  TempDir state_home;
  TempDir dir;
  const std::string input = dir.File("edit.gb");
  const std::string image = RomOfSize(32768, 11);
  WriteFile(input, image);
  RunningProgram program = StartProgramWithKeysOpen({"e", input}, state_home.path());
  ASSERT_GT(program.pid, 0);
  // Some keys are typed, none that ends the edit.
  [[maybe_unused]] ssize_t ignored = ::write(program.key_fd, "NEW", 3);
  // The work file exists from before the editor starts.
  while (ListDirectory(state_home.File("zobrix")).size() < 2) {
    int status = 0;
    ASSERT_NE(::waitpid(program.pid, &status, WNOHANG), program.pid) << "ended too early";
  }
  // Then it sleeps, waiting for the key that ends the edit.
  for (char state = ProcessState(program.pid); state != 'S'; state = ProcessState(program.pid)) {
    ASSERT_TRUE(state == 'R' || state == 'D') << "the program is in state " << state;
  }
  ::kill(program.pid, SIGINT);
  const int status = WaitForProgram(program.pid);
  ::close(program.key_fd);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(ReadFile(input), image);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"edit.gb"}));
  EXPECT_EQ(WaitForProgram(StartProgram({}, state_home.path(), "")), 0);
  EXPECT_TRUE(ListDirectory(state_home.File("zobrix")).empty());
}

}  // namespace
}  // namespace zobrix::testing
