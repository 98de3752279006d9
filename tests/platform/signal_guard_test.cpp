// Ending signals restore the terminal and end with 128 plus the signal.
#include "platform/signal_guard.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace zobrix {
namespace {

// Tests the signal guard from outside, in forked children, because a signal that ends the process
// would end the test runner too. Each child sets the signal's disposition, installs the guard,
// notes files where the case needs them and raises the signal. The parent then judges the exit
// status, the bytes left in a pipe or the files left on disk. The disposition has to be set before
// the guard goes in, since a signal already ignored at that point is expected to stay ignored.
struct SignalCase {
  int signal_number;
  int exit_code;
};

TEST(SignalGuardTest, EndingSignalRestoresTheTerminalAndSetsTheExitCode) {
  for (const SignalCase c :
       {SignalCase{SIGINT, 130}, SignalCase{SIGTERM, 143}, SignalCase{SIGHUP, 129}}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      // Default dispositions, as a freshly started program has them.
      signal(c.signal_number, SIG_DFL);
      InstallSignalGuard(fds[1]);
      raise(c.signal_number);
      _exit(0);  // not reached
    }
    // The parent's copy of the write end has to go first: read reports the end only when no write
    // end is left open, so the loop below would otherwise hang.
    close(fds[1]);
    std::string written;
    char buffer[256];
    ssize_t count;
    while ((count = read(fds[0], buffer, sizeof buffer)) > 0) written.append(buffer, count);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit. SIGINT is 2, so its child must give
    // 128 + 2 = 130; one that outlived the raise would give 0.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << c.signal_number;
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    // Colours reset and the cursor shown.
    EXPECT_NE(written.find("\x1b[0m"), std::string::npos);
    EXPECT_NE(written.find("\x1b[?25h"), std::string::npos);
  }
}

TEST(SignalGuardTest, SignalIgnoredAtStartStaysIgnored) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    InstallSignalGuard(-1);
    // An ignored signal lets raise return, so the child reaches its own exit code; 7 cannot be
    // mistaken for the 129 of a handled SIGHUP.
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
    // This path is noted only to be pushed out by the next call, so its file must still exist at
    // the end.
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
    // With the slot emptied before the signal, the file must outlive the child.
    ForgetRemoveOnSignal(RemoveOnSignal::ReplacementFile);
    raise(SIGINT);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  struct stat st;
  EXPECT_EQ(stat(kept.c_str(), &st), 0);
}

}  // namespace
}  // namespace zobrix
