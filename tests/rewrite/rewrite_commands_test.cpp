// What the rewriting commands that take one input share: a third argument
// that changes nothing, a read-only input that keeps its exact mode, and
// the CD-ROM guard for the work file and for the input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "rewrite/rewrite_fixture.h"
#include "support/rewrite_cases.h"

namespace zobrix::testing {
namespace {

// A command of the shared table and what it shares with the others.
struct SharedCommand {
  const char* name;  // of its case in RewriteCases
  // The mode the input gets in the CD-ROM tests (0: as created): a
  // read-only one shows that the attributes cleared for the replacement are
  // put back.
  mode_t cdrom_input_mode;
  friend void PrintTo(const SharedCommand& command, std::ostream* out) { *out << command.name; }
};

const SharedCommand Remove{"remove", 0444};
const SharedCommand Add{"add", 0444};
const SharedCommand Checksum{"checksum", 0};
const SharedCommand Rename{"rename", 0};

// The command's case on an input of 64 KiB (the remove command's of
// 64 KiB and the header), in one file named game.gb.
RewriteCase CaseOf(const SharedCommand& command) {
  RewriteCase c = RewriteCaseNamed(RewriteCases(65536, 66048), command.name);
  EXPECT_EQ(c.files.size(), 1u);
  EXPECT_EQ(c.destination, c.files.front().name);
  return c;
}

std::string CommandName(const ::testing::TestParamInfo<SharedCommand>& info) {
  return info.param.name;
}

class RewriteCommandsTest : public ::testing::TestWithParam<SharedCommand> {
 protected:
  RewriteCase Prepared(mode_t mode) {
    RewriteCase c = CaseOf(GetParam());
    c.files.front().mode = mode;
    c.Prepare(dir_.path());
    return c;
  }
  std::string Input(const RewriteCase& c) const { return dir_.File(c.destination); }

  TempDir dir_;
};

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

TEST_P(RewriteReadOnlyInputTest, ReadOnlyInputIsRewrittenAndKeepsItsExactMode) {
  for (mode_t mode :
       {mode_t{0444}, mode_t{0440}, mode_t{0400}, mode_t{0604}, mode_t{0640}, mode_t{0755}}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    RewriteCase c = CaseOf(GetParam());
    c.files.front().mode = mode;
    c.Prepare(dir.path());
    TestMachine m(c.ArgumentsIn(dir.path()));
    m.PushKeys(c.keys);
    EXPECT_EQ(RunZobrix(m), 0);
    EXPECT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), c.expected));
    EXPECT_EQ(FileMode(dir.File(c.destination)), mode);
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
  const mode_t mode = FileMode(Input(c));
  TestMachine m(c.ArgumentsIn(dir_.path()));
  m.SetCdromDriveLetter('C');
  m.PushKeys(c.keys);
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.TextAt(1, 9, static_cast<int>(WorkFileCdromMessage.size())), WorkFileCdromMessage);
  EXPECT_EQ(m.script().keys_read(), 0u);
  EXPECT_TRUE(SameBytes(ReadFile(Input(c)), c.OldContent()));
  EXPECT_EQ(FileMode(Input(c)), mode);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
}

TEST_P(RewriteCdromTest, InputOnTheCdromDriveIsLeftAsItWas) {
  const RewriteCase c = Prepared(GetParam().cdrom_input_mode);
  const mode_t mode = FileMode(Input(c));
  TestMachine m(c.ArgumentsIn(dir_.path()));
  m.AssignDrive('D', dir_.path());
  m.SetCdromDriveLetter('D');
  m.PushKeys(c.keys);
  EXPECT_EQ(RunZobrix(m), 0);
  const std::string message = CdromMessage(Input(c));
  EXPECT_EQ(m.TextAt(1, 9, static_cast<int>(message.size())), message);
  EXPECT_TRUE(SameBytes(ReadFile(Input(c)), c.OldContent()));
  EXPECT_EQ(FileMode(Input(c)), mode);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{c.destination}));
}

INSTANTIATE_TEST_SUITE_P(Commands, RewriteCdromTest,
                         ::testing::Values(Remove, Add, Checksum, Rename), CommandName);

}  // namespace
}  // namespace zobrix::testing
