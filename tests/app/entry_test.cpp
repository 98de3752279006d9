// Dispatch, the usage screen, the exit clean-up and the CD-ROM probe.
#include "app/entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/test_machine.h"
#include "shell/command_frame.h"
#include "shell/screens/screen_image.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

// Exactly 50 characters, the length that ShowsUsageScreen reads back from row 9; a change to the
// text has to change that count too.
constexpr const char* UsageLine = "Usage: ZOBRIX [command] [input file] [output file]";

// Besides the usage line this checks the cursor, which has to be visible at the start of row 20,
// the first blank row below the list of commands.
bool ShowsUsageScreen(const TestMachine& machine) {
  return machine.TextAt(1, 9, 50) == UsageLine && machine.CursorRow() == 20 &&
         machine.CursorColumn() == 1 && machine.page().CursorVisible();
}

TEST(EntryTest, NoArgumentResetsTheDisplayAndShowsTheUsageScreen) {
  TestMachine machine;
  // Starts from mode 7 with 40 columns, so that the mode 3 expected below can only come from the
  // run itself.
  machine.SetBiosData(7, 40);
  EXPECT_EQ(RunZobrix(machine), 0);
  EXPECT_TRUE(ShowsUsageScreen(machine));
  EXPECT_EQ(machine.VideoModeByte(), 3);  // switched to 80x25 colour text first
  EXPECT_EQ(0, std::memcmp(machine.page().Segment(ColourSegment).data(), UsageScreenImage().data(),
                           PageBytes));
}

TEST(EntryTest, UnknownCommandShowsTheUsageScreenWithoutAModeChange) {
  // Near misses of real commands: a longer word starting with a command letter, a doubled letter,
  // and a help word with a mark too many.
  for (const char* word : {"INFO", "ii", "x", "help?", "??"}) {
    TestMachine machine({word});
    machine.SetBiosData(7, 40);
    EXPECT_EQ(RunZobrix(machine), 0) << word;
    EXPECT_TRUE(ShowsUsageScreen(machine)) << word;
    EXPECT_EQ(machine.VideoModeByte(), 7) << word;
  }
}

TEST(EntryTest, HelpSwitchesAsCommandShowTheHelpSystemPage) {
  // Covers the question mark, the word and the single letter, bare and behind a slash or a dash,
  // with upper and lower case mixed.
  for (const char* word : {"?", "/?", "-?", "help", "HELP", "/help", "-Help", "h", "/H", "-h"}) {
    TestMachine machine({word});
    EXPECT_EQ(RunZobrix(machine), 0) << word;
    EXPECT_EQ(machine.TextAt(1, 9, 34), " Help: Using ZOBRIX's Help System ") << word;
  }
}

// The machine's own report line, as the host writes it to standard error.
class ReportingMachine : public TestMachine {
 public:
  void ReportInternalError(std::string_view what) override { Machine::ReportInternalError(what); }
};

TEST(EntryTest, UnexpectedFaultEndsTheRunWithTheInternalErrorReport) {
  TestMachine machine;
  machine.WatchPage([] { throw std::runtime_error("page lost"); });
  EXPECT_EQ(RunZobrix(machine), 70);
  EXPECT_EQ(machine.InternalErrorReport(), "page lost");
  EXPECT_EQ(machine.RuntimeErrorReport(), "");

  ReportingMachine reporting;
  reporting.WatchPage([] { throw std::runtime_error("page lost"); });
  EXPECT_EQ(RunZobrix(reporting), 70);
  EXPECT_EQ(reporting.StandardError(), "zobrix: internal error: page lost\n");
}

// What a run cut short leaves in the work folder, as each host names it.
std::vector<std::string> LeftOverFilesOfAnEndedRun(const std::string& work) {
#if defined(_WIN32)
  // Its lock, which no live run holds, and its work file: the DOS name's
  // "ZOBRIX" with its two FFh bytes as the blanks they show as, the run's
  // token, ".$$$".
  const std::string token = "0123456789abcdef";
  return {work + "\\run." + token + ".lock", work + "\\ZOBRIX  ." + token + ".$$$"};
#else
  return {work + "/ZOBRIX\xFF\xFF.$$$"};
#endif
}

TEST(EntryTest, LeftOverWorkFilesOfEndedRunsAreDeletedByAUsageOnlyRun) {
  TestMachine machine;
  const std::vector<std::string> left_over = LeftOverFilesOfAnEndedRun(machine.WorkDirectory());
  for (const std::string& stale : left_over) {
    testing::WriteFile(stale, "left behind by an interrupted run");
    testing::SetReadOnly(stale, true);  // read-only, as DOS left it
  }
  EXPECT_EQ(RunZobrix(machine), 0);
  for (const std::string& stale : left_over) EXPECT_FALSE(testing::PathExists(stale)) << stale;
}

TEST(EntryTest, OnlyTheFirstCdromDriveIsRecorded) {
  TestMachine machine;
  machine.SetCdromDriveLetter('D', 2);
  // The session keeps a reference, so the machine has to be declared first and outlive it. The
  // probe is called directly; the session's own find_cdrom_drive_letter stays null here.
  Session session{machine};
  FindCdromDriveLetter(session);
  EXPECT_EQ(session.cdrom_drive_letter, 'D');
}

TEST(EntryTest, NoCdromExtensionMeansNoLetter) {
  TestMachine machine;
  Session session{machine};
  FindCdromDriveLetter(session);
  // 0 is also the field's initial value, so this shows that the probe puts no letter in its place.
  EXPECT_EQ(session.cdrom_drive_letter, 0);
}

}  // namespace
}  // namespace zobrix
