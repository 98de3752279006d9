// The CD-ROM write guard where a host directory is the CD-ROM drive: the
// POSIX host's drive table gives a letter to a directory.
#include <gtest/gtest.h>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "shell/cdrom_guard_fixture.h"
#include "shell/command_frame.h"
#include "shell/program_end.h"
#include "shell/screen.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

TEST_F(CdromGuardTest, PathsOffTheCdromDrivePass) {
  TestMachine machine;
  machine.AssignDrive('D', cdrom_.path());
  machine.SetCdromDriveLetter('D');
  Session session{machine};
  FindCdromDriveLetter(session);
  testing::TempDir elsewhere;
  EXPECT_NO_THROW(CheckNotOnCdrom(session, elsewhere.File("out.gb")));
  EXPECT_NO_THROW(CheckNotOnCdrom(session, "C:\\ZOBRIX.$$$"));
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

// As a run sets it up: the letter is asked for only when a path lies on a
// drive that could be a CD-ROM drive, and then once.
TEST_F(CdromGuardTest, LetterIsAskedForOnlyForAPathThatMayLieOnTheCdromDrive) {
  TestMachine machine;
  machine.AssignDrive('D', cdrom_.path());
  int asked = 0;
  machine.SetCdromProbe('D', [&asked] {
    ++asked;
    return true;
  });
  Session session{machine};
  testing::TempDir elsewhere;
  EXPECT_NO_THROW(CheckNotOnCdrom(session, elsewhere.File("out.gb")));
  EXPECT_NO_THROW(CheckNotOnCdrom(session, "C:\\ZOBRIX.$$$"));
  EXPECT_EQ(asked, 0);
  EXPECT_THROW(CheckNotOnCdrom(session, "D:\\GAME.GB"), ProgramEnd);
  // Asked again, the extension would now report no CD-ROM drive.
  machine.SetCdromProbe('D', [&asked] {
    ++asked;
    return false;
  });
  EXPECT_THROW(CheckNotOnCdrom(session, cdrom_.File("game.gb")), ProgramEnd);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(session.cdrom_drive_letter, 'D');
}

}  // namespace
}  // namespace zobrix
