// A run ended by a signal at a chosen moment of its commit, with and
// without O_TMPFILE: whatever the signal, no temporary file is left beside
// the destination once the next run has ended. The run is a child process
// on a work drive shared with the next run; a seam raises the signal.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ostream>

#include <cerrno>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/posix/signal_guard.h"
#include "platform/posix/sys_calls.h"
#include "platform/posix/temporary_file_record.h"
#include "rom_builder.h"
#include "support/shared_drive_machine.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

enum class Moment { NthWrite, AfterLinkUnderATemporaryName };

// Raises a signal at the moment, in the process that runs the command.
class SignallingSysCalls : public posix::SysCalls {
 public:
  SignallingSysCalls(int signal_number, Moment moment, int nth, bool without_tmpfile)
      : signal_(signal_number), moment_(moment), nth_(nth), without_tmpfile_(without_tmpfile) {}

  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    if (without_tmpfile_ && (flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    const int fd = posix::SysCalls::OpenAt(dir_fd, path, flags, mode);
    // The replacement's temporary file, unnamed or named.
    if (fd >= 0 && ((flags & O_TMPFILE) == O_TMPFILE || (flags & O_CREAT) != 0)) temp_fd_ = fd;
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t count) override {
    if (moment_ == Moment::NthWrite && fd == temp_fd_ && ++writes_ == nth_) ::raise(signal_);
    return posix::SysCalls::Write(fd, data, count);
  }
  int LinkAt(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
             int flags) override {
    const int result = posix::SysCalls::LinkAt(old_dir_fd, old_path, new_dir_fd, new_path, flags);
    if (result == 0 && moment_ == Moment::AfterLinkUnderATemporaryName &&
        IsTemporaryFileName(new_path)) {
      ::raise(signal_);
    }
    return result;
  }

 private:
  int signal_;
  Moment moment_;
  int nth_;
  bool without_tmpfile_;
  int temp_fd_ = -1;
  int writes_ = 0;
};

struct KillCase {
  const char* name;
  int signal_number;
  Moment moment;
  int nth;
  bool without_tmpfile;
  bool leaves_a_name;  // a temporary file stands beside the destination until the next run
  friend void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }
};

std::string ImageToRepair() {
  tools::RomRecipe recipe;
  // Large enough that pass 2 writes its replacement in several pieces.
  recipe.size = 524288;
  std::string image = tools::BuildRom(recipe);
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x5A);
  return image;
}

bool HasTemporaryFile(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (IsTemporaryFileName(name)) return true;
  }
  return false;
}

class TemporaryFileKillTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(TemporaryFileKillTest, NextRunLeavesNothingBesideTheDestination) {
  const KillCase& c = GetParam();
  TempDir work, dir;
  const std::string image = ImageToRepair();
  WriteFile(dir.File("game.gb"), image);
  WriteFile(dir.File("out.gb"), "the older output");
  const std::vector<std::string> arguments = {"c", dir.File("game.gb"), dir.File("out.gb")};

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    posix::InstallSignalGuard(-1);
    SignallingSysCalls sys(c.signal_number, c.moment, c.nth, c.without_tmpfile);
    int code = 99;
    {
      SharedDriveMachine m(arguments, work.path(), sys);
      code = RunZobrix(m);
    }
    ::_exit(code == 0 ? 98 : code);  // the signal must have ended the run
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool by_signal = (WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) ||
                         (WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal_number);
  ASSERT_TRUE(by_signal) << "status " << status;
  EXPECT_EQ(ReadFile(dir.File("out.gb")), "the older output");
  EXPECT_EQ(HasTemporaryFile(ListDirectory(dir.path())), c.leaves_a_name);

  {
    SharedDriveMachine next({}, work.path());
    EXPECT_EQ(RunZobrix(next), 0);
  }
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"game.gb", "out.gb"}));
  EXPECT_EQ(ReadFile(dir.File("out.gb")), "the older output");
  EXPECT_EQ(ReadFile(dir.File("game.gb")), image);
  EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, TemporaryFileKillTest,
    ::testing::Values(
        KillCase{"SigtermInPass2WithoutTmpfile", SIGTERM, Moment::NthWrite, 2, true, false},
        KillCase{"SigintInPass2WithoutTmpfile", SIGINT, Moment::NthWrite, 2, true, false},
        KillCase{"SighupAtTheFirstWriteWithoutTmpfile", SIGHUP, Moment::NthWrite, 1, true, false},
        KillCase{"SigkillInPass2WithoutTmpfile", SIGKILL, Moment::NthWrite, 2, true, true},
        KillCase{"SigkillAtTheFirstWriteWithoutTmpfile", SIGKILL, Moment::NthWrite, 1, true, true},
        KillCase{"SigtermInPass2WithTmpfile", SIGTERM, Moment::NthWrite, 2, false, false},
        KillCase{"SigkillInPass2WithTmpfile", SIGKILL, Moment::NthWrite, 2, false, false},
        KillCase{"SigkillBetweenLinkAndRename", SIGKILL, Moment::AfterLinkUnderATemporaryName, 1,
                 false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zobrix::testing
