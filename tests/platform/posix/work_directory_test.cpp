// Tests of the work directory's trust check and the error numbers of its
// creation, run whole on machines that share a chosen work drive.
#include "platform/posix/work_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/entry.h"
#include "rom_builder.h"
#include "support/file_mode.h"
#include "support/program_run.h"
#include "support/shared_drive_machine.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

// An image whose global checksum is wrong, so that `c` has to write.
std::string ImageToRepair() {
  tools::RomRecipe recipe;
  recipe.size = 40000;
  std::string image = tools::BuildRom(recipe);
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x5A);
  return image;
}

struct TrustCase {
  const char* name;
  mode_t mode;
  bool other_owner;
  friend void PrintTo(const TrustCase& c, std::ostream* out) { *out << c.name; }
};

class UntrustedWorkDirectoryTest : public ::testing::TestWithParam<TrustCase> {};

// Another user who may write the work directory could swap a work file
// while a command waits: such a directory is refused before anything is
// written, with a report that names it.
TEST_P(UntrustedWorkDirectoryTest, IsRefusedAndNothingIsWritten) {
  const TrustCase& c = GetParam();
  TempDir state, dir;
  const std::string work = state.File("zobrix");
  ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(work.c_str(), c.mode), 0);
  if (c.other_owner) {
    const std::optional<uid_t> user = UnprivilegedUser();
    ASSERT_TRUE(::geteuid() == 0 && user) << "giving a directory away needs root and nobody";
    ASSERT_EQ(::chown(work.c_str(), *user, static_cast<gid_t>(-1)), 0);
  }
  const std::string image = ImageToRepair();
  WriteFile(dir.File("game.gb"), image);
  WriteFile(dir.File("ZOBLIST.DOC"), "old listing");

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"c", dir.File("game.gb")},
        std::vector<std::string>{"c", dir.File("game.gb"), dir.File("out.gb")},
        std::vector<std::string>{"l", dir.path()}}) {
    SCOPED_TRACE(arguments[0] + " " + std::to_string(arguments.size()));
    ScopedChdir here(dir.path());
    SharedDriveMachine m(arguments, work);
    m.PushKeys("F");
    EXPECT_EQ(RunZobrix(m), 5);
    EXPECT_EQ(m.Report().rfind("5 ", 0), 0u) << m.Report();
    EXPECT_NE(m.Report().find(work), std::string::npos) << m.Report();
    EXPECT_EQ(ReadFile(dir.File("game.gb")), image);
    EXPECT_EQ(ReadFile(dir.File("ZOBLIST.DOC")), "old listing");
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"ZOBLIST.DOC", "game.gb"}));
    EXPECT_EQ(ListDirectory(work), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UntrustedWorkDirectoryTest,
                         ::testing::Values(TrustCase{"GroupWritable", 0770, false},
                                           TrustCase{"OthersWritable", 0703, false},
                                           TrustCase{"WritableByAllWithStickyBit", 01777, false},
                                           TrustCase{"OwnedByAnotherUser", 0700, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock planted in a work directory that others may write is no record
// of a run of ours: the clean-up leaves what it names alone.
TEST(WorkDirectoryTest, CleanUpIgnoresAnUntrustedWorkDirectory) {
  TempDir state, dir;
  const std::string work = state.File("zobrix");
  ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
  const std::string temp = ".zobrix-00112233445566ff.tmp";
  WriteFile(dir.File(temp), "a live run's new image");
  const std::string lock = work + "/run.0123456789abcdef.lock";
  WriteFile(lock, dir.path() + std::string(1, '\0') + temp + std::string(1, '\0'));
  ASSERT_EQ(::chmod(work.c_str(), 0777), 0);
  SharedDriveMachine m({}, work);
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(dir.File(temp)), "a live run's new image");
  EXPECT_TRUE(PathExists(lock));
}

TEST(WorkDirectoryTest, FreshOneIsCreatedPrivateAndUsed) {
  TempDir state, dir;
  const std::string work = state.File("deep/state/zobrix");
  const std::string image = ImageToRepair();
  WriteFile(dir.File("game.gb"), image);
  {
    SharedDriveMachine m({"c", dir.File("game.gb")}, work);
    EXPECT_EQ(RunZobrix(m), 0) << m.Report();
  }
  EXPECT_EQ(FileMode(work), 0700u);
  EXPECT_NE(ReadFile(dir.File("game.gb")), image);
  EXPECT_EQ(ListDirectory(work), std::vector<std::string>{});
}

TEST(WorkDirectoryTest, ReadableByOthersButWritableOnlyByTheUserIsUsed) {
  TempDir state, dir;
  const std::string work = state.File("zobrix");
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(work.c_str(), 0755), 0);
  WriteFile(dir.File("game.gb"), ImageToRepair());
  SharedDriveMachine m({"c", dir.File("game.gb")}, work);
  EXPECT_EQ(RunZobrix(m), 0) << m.Report();
}

// Every mkdir fails with the error: the report gives that error's number,
// not the one of a later look at the directory.
class RefusingMkdir : public posix::SysCalls {
 public:
  explicit RefusingMkdir(int error_number) : error_number_(error_number) {}
  int Mkdir(const char*, mode_t) override {
    errno = error_number_;
    return -1;
  }

 private:
  int error_number_;
};

struct CreationCase {
  const char* name;
  int error_number;
  int exit_code;  // the DOS error number
  friend void PrintTo(const CreationCase& c, std::ostream* out) { *out << c.name; }
};

class WorkDirectoryCreationTest : public ::testing::TestWithParam<CreationCase> {};

TEST_P(WorkDirectoryCreationTest, ReportsTheErrorOfTheFailingCall) {
  const CreationCase& c = GetParam();
  TempDir state, dir;
  const std::string image = ImageToRepair();
  WriteFile(dir.File("game.gb"), image);
  RefusingMkdir sys(c.error_number);
  SharedDriveMachine m({"c", dir.File("game.gb")}, state.File("missing/zobrix"), sys);
  EXPECT_EQ(RunZobrix(m), c.exit_code);
  EXPECT_EQ(m.Report().rfind(std::to_string(c.exit_code) + " ", 0), 0u) << m.Report();
  EXPECT_NE(m.Report().find(std::strerror(c.error_number)), std::string::npos) << m.Report();
  EXPECT_EQ(ReadFile(dir.File("game.gb")), image);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"game.gb"});
}

INSTANTIATE_TEST_SUITE_P(Table, WorkDirectoryCreationTest,
                         ::testing::Values(CreationCase{"ReadOnlyFileSystem", EROFS, 150},
                                           CreationCase{"PermissionDenied", EACCES, 5},
                                           CreationCase{"NotPermitted", EPERM, 5},
                                           CreationCase{"DiskFull", ENOSPC, 101},
                                           CreationCase{"QuotaExceeded", EDQUOT, 101}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real host: another user whose work directory cannot be made (a
// HOME it may not write, or without HOME the home of its password entry,
// /nonexistent for nobody) is denied access, not told that a file is
// missing.
TEST(WorkDirectoryHostTest, UserWhoCannotMakeTheWorkDirectoryGetsAccessDenied) {
  const std::optional<uid_t> user = UnprivilegedUser();
  ASSERT_TRUE(::geteuid() == 0 && user) << "running as another user needs root and nobody";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  WriteFile(dir.File("game.gb"), ImageToRepair());
  ASSERT_EQ(::chmod(dir.File("game.gb").c_str(), 0666), 0);
  ProgramOptions options;
  options.arguments = {"c", dir.File("game.gb")};
  options.run_as_user = user;
  const ProgramResult result = RunProgram(options);
  ASSERT_TRUE(result.exited) << result.errors;
  EXPECT_EQ(result.exit_code, 5) << result.errors;
  EXPECT_NE(result.errors.find("run-time error 5 (access denied)"), std::string::npos)
      << result.errors;
}

}  // namespace
}  // namespace zobrix::testing
