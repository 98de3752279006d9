// Out of file descriptors, a quiet test cannot tell whether a file is
// there: the run ends with the run-time error report, error 4 (too many
// open files), instead of "File not found" for a file that exists or a
// listing that silently lists nothing.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ostream>

#include <cerrno>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/posix/sys_calls.h"
#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

constexpr int TooManyOpenFiles = 4;

// Every open of an existing file (the quiet tests' opens among them)
// fails as when the process or the system has no descriptor left.
class NoDescriptorsLeft : public posix::SysCalls {
 public:
  explicit NoDescriptorsLeft(int error_number) : error_number_(error_number) {}
  int Open(const char* path, int flags, mode_t mode) override {
    if (OpensAnExistingFile(flags)) return Refuse();
    return posix::SysCalls::Open(path, flags, mode);
  }
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    if (OpensAnExistingFile(flags)) return Refuse();
    return posix::SysCalls::OpenAt(dir_fd, path, flags, mode);
  }

 private:
  static bool OpensAnExistingFile(int flags) {
    return (flags & O_CREAT) == 0 && (flags & O_DIRECTORY) == 0 && (flags & O_ACCMODE) == O_RDONLY;
  }
  int Refuse() {
    errno = error_number_;
    return -1;
  }
  int error_number_;
};

std::string Image() {
  tools::RomRecipe recipe;
  recipe.title = "GAME";
  std::string image = tools::BuildRom(recipe);
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x5A);
  return image;
}

std::string PageText(const TestMachine& m) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += m.RowText(row) + "\n";
  return text;
}

struct ExhaustionCase {
  const char* name;
  std::vector<std::string> arguments;  // names in the test's directory
  int error_number;
  friend void PrintTo(const ExhaustionCase& c, std::ostream* out) { *out << c.name; }
};

class DescriptorExhaustionTest : public ::testing::TestWithParam<ExhaustionCase> {};

TEST_P(DescriptorExhaustionTest, EndsWithErrorFourAndChangesNothing) {
  const ExhaustionCase& c = GetParam();
  TempDir dir;
  ScopedChdir here(dir.path());
  const std::string image = Image();
  WriteFile(dir.File("IN.GB"), image);
  WriteFile(dir.File("FIX.IPS"), std::string("PATCH\x00\x01\x50\x00\x01\x41", 11) + "EOF");
  WriteFile(dir.File("ZOBLIST.DOC"), "an older listing");
  const std::vector<std::string> before = ListDirectory(dir.path());

  NoDescriptorsLeft sys(c.error_number);
  TestMachine m(c.arguments, sys);
  m.PushKeys("F");
  EXPECT_EQ(RunZobrix(m), TooManyOpenFiles);
  EXPECT_EQ(m.RuntimeErrorReport().rfind("4 ", 0), 0u) << m.RuntimeErrorReport();
  EXPECT_EQ(PageText(m).find("not found"), std::string::npos) << PageText(m);
  EXPECT_EQ(ReadFile(dir.File("IN.GB")), image);
  EXPECT_EQ(ReadFile(dir.File("ZOBLIST.DOC")), "an older listing");
  EXPECT_EQ(ListDirectory(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DescriptorExhaustionTest,
    ::testing::Values(ExhaustionCase{"PatchOfTheIpsCommand", {"p", "FIX.IPS", "IN.GB"}, EMFILE},
                      ExhaustionCase{"Information", {"i", "IN.GB"}, EMFILE},
                      ExhaustionCase{"ChecksumRepair", {"c", "IN.GB"}, EMFILE},
                      ExhaustionCase{"RemoveHeader", {"r", "IN.GB"}, EMFILE},
                      ExhaustionCase{"RenameTitle", {"e", "IN.GB"}, EMFILE},
                      ExhaustionCase{"Listing", {"l", "."}, EMFILE},
                      ExhaustionCase{"SystemTableFull", {"p", "FIX.IPS", "IN.GB"}, ENFILE},
                      ExhaustionCase{"ListingSystemTableFull", {"l", "."}, ENFILE}),
    [](const auto& info) { return std::string(info.param.name); });

// The real limit, in a child: no descriptor above those already open.
TEST(DescriptorExhaustionTest, ProcessLimitEndsTheIpsCommandWithErrorFour) {
  TempDir dir;
  WriteFile(dir.File("IN.GB"), Image());
  WriteFile(dir.File("FIX.IPS"), std::string("PATCH\x00\x01\x50\x00\x01\x41", 11) + "EOF");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 99;
    {
      // First runs with descriptors to spare, along the same path through
      // the seam too, so that what the run time sets up once is in place
      // (a sanitizer's type check needs a pipe the first time).
      TestMachine warm_up({"i", dir.File("IN.GB")});
      if (RunZobrix(warm_up) != 0) ::_exit(96);
      NoDescriptorsLeft seam(EMFILE);
      TestMachine seamed({"p", dir.File("FIX.IPS"), dir.File("IN.GB")}, seam);
      if (RunZobrix(seamed) != TooManyOpenFiles) ::_exit(95);
      TestMachine m({"p", dir.File("FIX.IPS"), dir.File("IN.GB")});
      const int lowest_free = ::dup(0);
      ::close(lowest_free);
      rlimit limit{};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      const rlimit saved = limit;
      limit.rlim_cur = static_cast<rlim_t>(lowest_free);
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(97);
      code = RunZobrix(m);
      ::setrlimit(RLIMIT_NOFILE, &saved);  // the machine's clean-up needs descriptors
    }
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), TooManyOpenFiles);
  EXPECT_EQ(ReadFile(dir.File("IN.GB")), Image());
}

}  // namespace
}  // namespace zobrix::testing
