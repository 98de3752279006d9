// Help switches, the file-not-found screen and the CD-ROM write guard.
#include "shell/command_frame.h"

#include <gtest/gtest.h>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "shell/program_end.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

TEST(IsHelpSwitchTest, NineSwitchesInAnyCase) {
  const struct {
    const char* argument;
    bool is_switch;
  } cases[] = {
      {"?", true},       {"/?", true},     {"-?", true},    {"HELP", true},  {"help", true},
      {"Help", true},    {"/HELP", true},  {"/help", true}, {"-HELP", true}, {"-hElP", true},
      {"H", true},       {"h", true},      {"/H", true},    {"/h", true},    {"-H", true},
      {"-h", true},      {"HELP?", false}, {"??", false},   {"", false},     {"? ", false},
      {"--help", false}, {"\\?", false},   {"hlp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsHelpSwitch(c.argument), c.is_switch) << c.argument;
}

TEST(FileExistsTest, FilesOnlyNotDirectoriesOrEmptyPaths) {
  testing::TempDir dir;
  testing::WriteFile(dir.File("rom.gb"), "x");
  ASSERT_EQ(chmod(dir.File("rom.gb").c_str(), 0444), 0);
  TestMachine machine;
  EXPECT_TRUE(FileExists(machine, dir.File("rom.gb")));  // read-only is fine
  EXPECT_FALSE(FileExists(machine, dir.File("missing.gb")));
  EXPECT_FALSE(FileExists(machine, dir.path()));
  EXPECT_FALSE(FileExists(machine, ""));
}

TEST(ShowFileNotFoundTest, NamesTheFileUpperCasedOnRow9) {
  testing::TempDir dir;
  testing::ScopedChdir cd(dir.path());
  TestMachine machine({"i", "rom.gb"});
  EXPECT_EQ(RunZobrix(machine), 0);
  EXPECT_EQ(machine.TextAt(1, 9, 30), "ERROR: File not found 'ROM.GB'");
  EXPECT_EQ(machine.AttributeAt(1, 9), 0x0A);
  // Cleared in light grey on black: the blank cells below keep it.
  EXPECT_EQ(machine.AttributeAt(40, 20), 0x07);
  EXPECT_EQ(machine.CursorRow(), 10);
  EXPECT_EQ(machine.CursorColumn(), 1);
}

TEST(ShowFileNotFoundTest, ChecksumWithoutArgumentShowsEmptyQuotes) {
  TestMachine machine({"c"});
  EXPECT_EQ(RunZobrix(machine), 0);
  EXPECT_EQ(machine.TextAt(1, 9, 24), "ERROR: File not found ''");
}

class CdromGuardTest : public ::testing::Test {
 protected:
  testing::TempDir cdrom_;
};

TEST_F(CdromGuardTest, PathsOffTheCdromDrivePass) {
  TestMachine machine;
  machine.AssignDrive('D', cdrom_.path());
  machine.SetCdromDriveLetter('D');
  Session session{machine};
  FindCdromDriveLetter(session);
  testing::TempDir elsewhere;
  EXPECT_TRUE(CheckNotOnCdrom(session, elsewhere.File("out.gb")));
  EXPECT_TRUE(CheckNotOnCdrom(session, "C:\\ZOBRIX.$$$"));
}

TEST_F(CdromGuardTest, NoCdromDriveLetsEveryPathPass) {
  TestMachine machine;
  Session session{machine};
  FindCdromDriveLetter(session);
  EXPECT_TRUE(CheckNotOnCdrom(session, cdrom_.File("game.gb")));
}

TEST_F(CdromGuardTest, RelativePathOnTheCurrentCdromDriveIsCaught) {
  testing::ScopedChdir cd(cdrom_.path());
  TestMachine machine;
  machine.AssignDrive('D', cdrom_.path());
  machine.SetCdromDriveLetter('D');
  Session session{machine};
  FindCdromDriveLetter(session);
  try {
    CheckNotOnCdrom(session, "game.gb");
    FAIL() << "the guard let a path on the CD-ROM drive pass";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  EXPECT_EQ(machine.TextAt(1, 9, 52), "ERROR: Can't create/modify \"GAME.GB\" on CD-ROM Drive");
  EXPECT_EQ(machine.AttributeAt(1, 9), 0x0A);
  // This screen is cleared in light green on black.
  EXPECT_EQ(machine.AttributeAt(40, 20), 0x0A);
  EXPECT_EQ(machine.CursorRow(), 10);
}

TEST_F(CdromGuardTest, DriveCAsCdromCatchesTheWorkFile) {
  TestMachine machine;
  machine.SetCdromDriveLetter('C');
  Session session{machine};
  FindCdromDriveLetter(session);
  EXPECT_THROW(CheckNotOnCdrom(session, "C:\\ZOBRIX\xFF\xFF.$$$"), ProgramEnd);
  EXPECT_EQ(machine.TextAt(1, 9, 28), "ERROR: Can't create/modify \"");
}

}  // namespace
}  // namespace zobrix
