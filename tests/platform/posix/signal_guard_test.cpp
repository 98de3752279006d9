// Ending signals restore the terminal and end by the same signal; a stop
// restores it too and notes the continue.
#include "platform/posix/signal_guard.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace zobrix::posix {
namespace {

// Everything a child wrote into a pipe until it closed it (or ended).
std::string ReadAll(int fd) {
  std::string written;
  char buffer[256];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0) written.append(buffer, count);
  return written;
}

struct SignalCase {
  const char* name;
  int signal_number;
  friend void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }
};

class EndingSignalTest : public ::testing::TestWithParam<SignalCase> {};

// The process ends by the signal itself, so that a shell sees it and a
// script's loop stops; the terminal gets its restore bytes and the cursor
// goes below the page's last row first.
TEST_P(EndingSignalTest, RestoresTheTerminalThenEndsByTheSameSignal) {
  const int signal_number = GetParam().signal_number;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // Default dispositions, as a freshly started program has them.
    signal(signal_number, SIG_DFL);
    InstallSignalGuard(fds[1]);
    NoteTerminalLeaveRow(12);
    raise(signal_number);
    _exit(0);  // not reached
  }
  close(fds[1]);
  const std::string written = ReadAll(fds[0]);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), signal_number);
  EXPECT_FALSE(WCOREDUMP(status)) << "no core file is left behind";
  // Colours reset, the cursor shown, then the line below row 12.
  EXPECT_EQ(written, std::string(TerminalRestoreBytes) + "\x1b[12H\r\n");
}

INSTANTIATE_TEST_SUITE_P(SignalGuard, EndingSignalTest,
                         ::testing::Values(SignalCase{"Sigint", SIGINT},
                                           SignalCase{"Sigterm", SIGTERM},
                                           SignalCase{"Sighup", SIGHUP},
                                           SignalCase{"Sigquit", SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+Z: the terminal is restored, the process stops as SIGTSTP stops
// it, and once it goes on the continue count has grown and the next stop
// is handled the same way.
TEST(SignalGuardTest, StopRestoresTheTerminalAndTheContinueIsNoted) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // A group of its own, which a parent in another group keeps from
    // being orphaned: there a stop is ignored.
    setpgid(0, 0);
    signal(SIGTSTP, SIG_DFL);
    InstallSignalGuard(fds[1]);
    const int before = TerminalContinueCount();
    raise(SIGTSTP);
    const int after_first = TerminalContinueCount();
    raise(SIGTSTP);
    const int after_second = TerminalContinueCount();
    _exit(after_first > before && after_second > after_first ? 0 : 1);
  }
  close(fds[1]);
  for (int stop = 0; stop < 2; ++stop) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "stop " << stop;
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    kill(child, SIGCONT);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a continue went unnoticed";
  const std::string written = ReadAll(fds[0]);
  close(fds[0]);
  EXPECT_EQ(written, std::string(TerminalRestoreBytes) + TerminalRestoreBytes);
}

TEST(SignalGuardTest, SignalIgnoredAtStartStaysIgnored) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    InstallSignalGuard(-1);
    raise(SIGHUP);
    _exit(7);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(SignalGuardTest, EndingSignalRemovesTheNotedFilesAndNoOthers) {
  testing::TempDir dir;
  const std::string work = dir.path() + "/work.$$$";
  const std::string temp = dir.path() + "/.temp.tmp";
  const std::string forgotten = dir.path() + "/forgotten";
  for (const std::string& path : {work, temp, forgotten}) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGTERM, SIG_DFL);
    InstallSignalGuard(-1);
    NoteRemoveOnSignal(RemoveOnSignal::WorkFile, forgotten.c_str());
    NoteRemoveOnSignal(RemoveOnSignal::WorkFile, work.c_str());  // replaces the slot's path
    NoteRemoveOnSignal(RemoveOnSignal::ReplacementFile, temp.c_str());
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  struct stat st;
  EXPECT_NE(stat(work.c_str(), &st), 0);
  EXPECT_NE(stat(temp.c_str(), &st), 0);
  EXPECT_EQ(stat(forgotten.c_str(), &st), 0);
}

TEST(SignalGuardTest, ForgottenSlotIsNotRemoved) {
  testing::TempDir dir;
  const std::string kept = dir.path() + "/kept";
  const int fd = open(kept.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGINT, SIG_DFL);
    InstallSignalGuard(-1);
    NoteRemoveOnSignal(RemoveOnSignal::ReplacementFile, kept.c_str());
    ForgetRemoveOnSignal(RemoveOnSignal::ReplacementFile);
    raise(SIGINT);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  struct stat st;
  EXPECT_EQ(stat(kept.c_str(), &st), 0);
}

// The run's lock goes with the signal, but not while it records a
// temporary file that the handler has no path for: a later run's clean-up
// still needs that record.
TEST(SignalGuardTest, RunLockGoesUnlessItRecordsAFileTheHandlerCannotRemove) {
  struct LockCase {
    const char* name;
    bool holds_record;
    bool replacement_noted;
    bool lock_removed;
  };
  const LockCase cases[] = {
      {"empty lock", false, false, true},
      {"record of a noted file", true, true, true},
      {"record of a file without a slot", true, false, false},
  };
  for (const LockCase& c : cases) {
    testing::TempDir dir;
    const std::string lock = dir.path() + "/run.lock";
    const std::string temp = dir.path() + "/.temp.tmp";
    for (const std::string& path : {lock, temp}) {
      const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
      ASSERT_GE(fd, 0);
      close(fd);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGHUP, SIG_DFL);
      InstallSignalGuard(-1);
      NoteRemoveOnSignal(RemoveOnSignal::RunLock, lock.c_str());
      if (c.replacement_noted) NoteRemoveOnSignal(RemoveOnSignal::ReplacementFile, temp.c_str());
      NoteRunLockHoldsRecord(c.holds_record);
      raise(SIGHUP);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << c.name;
    EXPECT_EQ(testing::PathExists(lock), !c.lock_removed) << c.name;
    EXPECT_EQ(testing::PathExists(temp), !c.replacement_noted) << c.name;
  }
}

}  // namespace
}  // namespace zobrix::posix
