// Ctrl+Z on a pseudo-terminal, in a session made as a job-control shell
// makes one: while the run is stopped the terminal has its own modes back
// and shows the cursor; after the continue the page is drawn again whole,
// raw mode is on again, and the keys typed then reach the title editor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/signal_guard.h"
#include "rom_builder.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

extern "C" char** environ;

namespace zobrix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A session leader that stays in the background, as a shell does, so that
// the run's process group is not orphaned and a stop really stops it; the
// run in a foreground group of its own.
class JobControlSession {
 public:
  JobControlSession(std::vector<std::string> arguments, const std::string& state_home) {
    std::vector<std::string> strings = {ZOBRIX_BINARY};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = {"XDG_STATE_HOME=" + state_home, "TERM=xterm-256color"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string setting(*variable);
      if (setting.rfind("XDG_STATE_HOME=", 0) != 0 && setting.rfind("TERM=", 0) != 0) {
        environment.push_back(setting);
      }
    }
    std::vector<char*> argv, envp;
    for (std::string& text : strings) argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    termios modes = CookedTerminalModes();
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master_, &slave_, nullptr, &modes, &size) != 0) return;
    // Read before the run starts: it switches to raw mode at once.
    tcgetattr(slave_, &modes_at_start_);
    int report[2];
    if (pipe(report) != 0) return;
    leader_ = fork();
    if (leader_ == 0) {
      close(report[0]);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      const pid_t run = fork();
      if (run == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(slave_, getpid());
        for (int signal_number : {SIGTTOU, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
          signal(signal_number, SIG_DFL);
        }
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        dup2(slave_, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
      }
      setpgid(run, run);
      [[maybe_unused]] ssize_t sent = write(report[1], &run, sizeof run);
      int status = 0;
      while (waitpid(run, &status, 0) < 0 && errno == EINTR) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 200);
    }
    close(report[1]);
    if (read(report[0], &run_, sizeof run_) != sizeof run_) run_ = -1;
    close(report[0]);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~JobControlSession() {
    if (run_ > 0) kill(run_, SIGKILL);
    if (leader_ > 0) waitpid(leader_, nullptr, 0);
    close(master_);
    close(slave_);
  }

  bool started() const { return run_ > 0; }
  pid_t run() const { return run_; }
  const std::string& output() const { return output_; }
  // The modes the terminal had before the run started.
  const termios& ModesAtStart() const { return modes_at_start_; }
  termios Modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }
  void Type(const std::string& bytes) {
    [[maybe_unused]] ssize_t typed = write(master_, bytes.data(), bytes.size());
  }
  // Reads until the output holds text at or after offset from.
  bool WaitForOutput(const std::string& text, std::size_t from = 0) {
    const auto deadline = Clock::now() + 20s;
    while (output_.find(text, from) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      ReadAvailable();
    }
    return true;
  }
  bool WaitUntilStopped() const {
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
      const std::string stat = ReadFile("/proc/" + std::to_string(run_) + "/stat");
      const std::size_t close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T') {
        return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // The run's exit code (-1 for any other ending).
  int Wait() {
    const auto deadline = Clock::now() + 20s;
    int status = 0;
    while (waitpid(leader_, &status, WNOHANG) == 0) {
      if (Clock::now() >= deadline) return -1;
      ReadAvailable();  // keeps the terminal drained
    }
    leader_ = -1;
    run_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void ReadAvailable() {
    pollfd watched{master_, POLLIN, 0};
    if (poll(&watched, 1, 50) <= 0) return;
    char buffer[4096];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) output_.append(buffer, static_cast<std::size_t>(count));
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t leader_ = -1;
  pid_t run_ = -1;
  termios modes_at_start_{};
  std::string output_;
};

TEST(TerminalJobControlTest, StopRestoresTheTerminalAndTheContinueDrawsThePageAgain) {
  TempDir dir, state;
  tools::RomRecipe recipe;
  recipe.title = "OLD TITLE";
  const std::string rom = dir.File("game.gb");
  WriteFile(rom, tools::BuildRom(recipe));
  JobControlSession session({"e", rom}, state.path());
  ASSERT_TRUE(session.started());
  const termios before = session.ModesAtStart();
  ASSERT_TRUE(SameTerminalModes(before, CookedTerminalModes()));
  ASSERT_TRUE(session.WaitForOutput("Rename ROM title")) << session.output();
  session.Type("A");
  ASSERT_TRUE(session.WaitForOutput("A\u2591"));  // the field: A, then light shade

  const std::size_t before_stop = session.output().size();
  session.Type("\x1a");
  ASSERT_TRUE(session.WaitUntilStopped()) << "Ctrl+Z did not stop the run";
  ASSERT_TRUE(session.WaitForOutput(TerminalRestoreBytes, before_stop));
  EXPECT_TRUE(SameTerminalModes(session.Modes(), before)) << "raw mode while stopped";

  const std::size_t before_continue = session.output().size();
  kill(session.run(), SIGCONT);
  ASSERT_TRUE(session.WaitForOutput("Rename ROM title", before_continue))
      << "the page was not drawn again";
  EXPECT_NE(session.output().find("\x1b[2J", before_continue), std::string::npos)
      << "the page was not drawn whole";
  const termios after = session.Modes();
  EXPECT_FALSE(after.c_lflag & ICANON) << "line buffering on while a key is awaited";
  EXPECT_FALSE(after.c_lflag & ECHO) << "echo on while a key is awaited";
  session.Type("BC\r");
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(ReadFile(rom).substr(0x134, 16), "ABC             ");
  EXPECT_TRUE(SameTerminalModes(session.Modes(), before));
}

}  // namespace
}  // namespace zobrix::testing
