// The CD-ROM guard of the rewriting commands for an input on a drive of
// the POSIX drive table: a host folder given a drive letter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "rewrite/rewrite_commands_fixture.h"
#include "support/file_mode.h"

namespace zobrix::testing {
namespace {

using RewriteCdromInputTest = RewriteCommandsTest;

TEST_P(RewriteCdromInputTest, InputOnTheCdromDriveIsLeftAsItWas) {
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

INSTANTIATE_TEST_SUITE_P(Commands, RewriteCdromInputTest,
                         ::testing::Values(Remove, Add, Checksum, Rename), CommandName);

}  // namespace
}  // namespace zobrix::testing
