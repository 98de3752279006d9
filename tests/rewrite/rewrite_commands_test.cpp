// What the rewriting commands that take one input share: a third argument
// that changes nothing, a read-only input that keeps its exact mode, and
// the CD-ROM guard for the work file. The guard for an input on a drive
// of the POSIX drive table: rewrite_commands_posix_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rewrite/rewrite_commands_fixture.h"
#include "support/file_protection.h"

namespace zobrix::testing {
namespace {

using RewriteThirdArgumentTest = RewriteCommandsTest;

TEST_P(RewriteThirdArgumentTest, ThirdArgumentIsIgnored) {
  const RewriteCase c = Prepared(0);
  std::vector<std::string> arguments = c.ArgumentsIn(dir_.path());
  arguments.push_back(dir_.File("out.gb"));
  TestMachine m(arguments);
  m.PushKeys(c.keys);
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_TRUE(SameBytes(ReadFile(Input(c)), c.expected));
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{c.destination}));
}

// The checksum command's third argument names its output.
INSTANTIATE_TEST_SUITE_P(Commands, RewriteThirdArgumentTest, ::testing::Values(Remove, Add, Rename),
                         CommandName);

using RewriteReadOnlyInputTest = RewriteCommandsTest;

// On Windows the modes stand for the read-only attribute (set where they
// let nobody write), which the input keeps with its other attributes.
TEST_P(RewriteReadOnlyInputTest, ReadOnlyInputIsRewrittenAndKeepsItsExactMode) {
  for (std::uint32_t mode : {0444u, 0440u, 0400u, 0604u, 0640u, 0755u}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    RewriteCase c = CaseOf(GetParam());
    c.files.front().mode = mode;
    c.Prepare(dir.path());
    TestMachine m(c.ArgumentsIn(dir.path()));
    m.PushKeys(c.keys);
    EXPECT_EQ(RunZobrix(m), 0);
    EXPECT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), c.expected));
    EXPECT_EQ(FileProtection(dir.File(c.destination)), ProtectionOfMode(mode));
  }
}

// The rename command refuses a read-only input at the commit, and the
// checksum command sets its input's attributes by rules of its own; their
// own tests show both.
INSTANTIATE_TEST_SUITE_P(Commands, RewriteReadOnlyInputTest, ::testing::Values(Remove, Add),
                         CommandName);

using RewriteCdromTest = RewriteCommandsTest;

TEST_P(RewriteCdromTest, WorkFileOnTheCdromDriveStopsBeforeAnythingIsWritten) {
  const RewriteCase c = Prepared(GetParam().cdrom_input_mode);
  const std::uint32_t mode = FileProtection(Input(c));
  TestMachine m(c.ArgumentsIn(dir_.path()));
  m.SetCdromDriveLetter('C');
  m.PushKeys(c.keys);
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.TextAt(1, 9, static_cast<int>(WorkFileCdromMessage.size())), WorkFileCdromMessage);
  EXPECT_EQ(m.script().keys_read(), 0u);
  EXPECT_TRUE(SameBytes(ReadFile(Input(c)), c.OldContent()));
  EXPECT_EQ(FileProtection(Input(c)), mode);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, RewriteCdromTest,
                         ::testing::Values(Remove, Add, Checksum, Rename), CommandName);

}  // namespace
}  // namespace zobrix::testing
