// Help switches, the file-not-found screen and the CD-ROM write guard.
#include "shell/command_frame.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "shell/cdrom_guard_fixture.h"
#include "shell/program_end.h"
#include "shell/screen.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

// Three words, ?, HELP and H, each bare or behind one / or -, make up the nine. The false rows are
// near misses: a doubled sign, a trailing blank, a second dash, a backslash.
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

// The empty argument counts here although IsHelpSwitch rejects it; a single blank does not.
TEST(AsksForHelpTest, AnEmptyArgumentOrAHelpSwitch) {
  EXPECT_TRUE(AsksForHelp(""));
  EXPECT_TRUE(AsksForHelp("/h"));
  EXPECT_FALSE(AsksForHelp(" "));
  EXPECT_FALSE(AsksForHelp("rom.gb"));
}

TEST(StartCommandTest, HelpPageFirstThenTheFileThenTheReset) {
  TestMachine machine;
  Session session{machine};
  int opens = 0;
  // Stands for a file that cannot be opened: an empty optional sends StartCommand to the not-found
  // screen. The counter shows whether the open was tried at all.
  const auto open_nothing = [&] {
    ++opens;
    return std::optional<int>();
  };
  EXPECT_THROW(StartCommand(session, true, HelpPage::AddHeader, "rom.gb", open_nothing),
               ProgramEnd);
  EXPECT_EQ(opens, 0);  // the help page comes before any open

  EXPECT_THROW(StartCommand(session, false, HelpPage::AddHeader, "rom.gb", open_nothing),
               ProgramEnd);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(machine.TextAt(1, 9, 30), "ERROR: File not found 'ROM.GB'");

  // Sets colours unlike the reset ones, so that the check after ClearScreen can only pass if
  // StartCommand changed them back. On success it returns the opened value itself, here 7, out of
  // the optional.
  machine.SetColours(colour::White, colour::Green);
  EXPECT_EQ(StartCommand(session, false, HelpPage::AddHeader, "rom.gb",
                         [] { return std::optional<int>(7); }),
            7);
  // The display reset: light grey on black.
  machine.ClearScreen();
  // A cell far from any text shows the colour the screen was cleared with.
  EXPECT_EQ(machine.AttributeAt(40, 20), 0x07);
}

TEST(FileExistsTest, FilesOnlyNotDirectoriesOrEmptyPaths) {
  testing::TempDir dir;
  testing::WriteFile(dir.File("rom.gb"), "x");
  testing::SetReadOnly(dir.File("rom.gb"), true);
  TestMachine machine;
  EXPECT_TRUE(FileExists(machine, dir.File("rom.gb")));  // read-only is fine
  EXPECT_FALSE(FileExists(machine, dir.File("missing.gb")));
  EXPECT_FALSE(FileExists(machine, dir.path()));
  EXPECT_FALSE(FileExists(machine, ""));
}

TEST(ShowFileNotFoundTest, NamesTheFileUpperCasedOnRow9) {
  testing::TempDir dir;
  // The empty folder becomes the current one, so the relative name rom.gb cannot match a real
  // file. Being declared after dir, this object is destroyed first.
  testing::ScopedChdir cd(dir.path());
  TestMachine machine({"i", "rom.gb"});
  // A missing file is reported on the screen only; the exit code stays 0.
  EXPECT_EQ(RunZobrix(machine), 0);
  EXPECT_EQ(machine.TextAt(1, 9, 30), "ERROR: File not found 'ROM.GB'");
  EXPECT_EQ(machine.AttributeAt(1, 9), 0x0A);
  // Cleared in light grey on black: the blank cells below keep it.
  EXPECT_EQ(machine.AttributeAt(40, 20), 0x07);
  EXPECT_EQ(machine.CursorRow(), 10);
  EXPECT_EQ(machine.CursorColumn(), 1);
}

// With no argument the file name is empty, and the command takes the not-found path instead of
// showing help.
TEST(ShowFileNotFoundTest, ChecksumWithoutArgumentShowsEmptyQuotes) {
  TestMachine machine({"c"});
  EXPECT_EQ(RunZobrix(machine), 0);
  EXPECT_EQ(machine.TextAt(1, 9, 24), "ERROR: File not found ''");
}

TEST_F(CdromGuardTest, NoCdromDriveLetsEveryPathPass) {
  TestMachine machine;
  Session session{machine};
  // No drive letter was set on the machine, so the search finds none and the guard has nothing to
  // compare with.
  FindCdromDriveLetter(session);
  EXPECT_NO_THROW(CheckNotOnCdrom(session, cdrom_.File("game.gb")));
}

// Paths named with drive letters, as on every host: one on the CD-ROM
// drive is caught with its name as given, those on other drives pass.
TEST_F(CdromGuardTest, APathNamedWithTheCdromDrivesLetterIsCaught) {
  TestMachine machine;
  // Set before the session looks for the letter. The lower-case e: below must match it, while C:
  // and F: pass.
  machine.SetCdromDriveLetter('E');
  Session session{machine};
  FindCdromDriveLetter(session);
  EXPECT_NO_THROW(CheckNotOnCdrom(session, "C:\\ZOBRIX.$$$"));
  EXPECT_NO_THROW(CheckNotOnCdrom(session, "F:\\GAME.GB"));
  EXPECT_THROW(CheckNotOnCdrom(session, "e:\\game.gb"), ProgramEnd);
  EXPECT_EQ(machine.TextAt(1, 9, 55), "ERROR: Can't create/modify \"E:\\GAME.GB\" on CD-ROM Drive");
  EXPECT_EQ(machine.CursorRow(), 10);
}

TEST_F(CdromGuardTest, DriveCAsCdromCatchesTheWorkFile) {
  TestMachine machine;
  machine.SetCdromDriveLetter('C');
  Session session{machine};
  FindCdromDriveLetter(session);
  EXPECT_THROW(CheckNotOnCdrom(session, "C:\\ZOBRIX\xFF\xFF.$$$"), ProgramEnd);
  // Only the 28 characters up to the opening quote are compared, which leaves out the name with
  // its two FFh bytes.
  EXPECT_EQ(machine.TextAt(1, 9, 28), "ERROR: Can't create/modify \"");
}

}  // namespace
}  // namespace zobrix
