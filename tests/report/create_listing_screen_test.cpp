// Tests of the listing command run whole on the test machine: the prompt,
// the keys, the meter and the messages on screen.
#include "report/create_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/create_listing_fixture.h"
#include "report/host_file_state.h"
#include "shell/screens/screen_image.h"

namespace zobrix::testing {
namespace {

using tools::WithCopierHeader;

TEST_F(CreateListingTest, IgnoresExtendedAndOtherKeysUntilAChoice) {
  PutFile("A.GB", TitledRom("BBB", 32768, 0x01));
  PutFile("B.GB", TitledRom("AAA", 32768, 0xA4));
  TestMachine m({"l", roms_.path()});
  // Right arrow and Shift+F1 carry the codes of M and T as scan codes.
  m.PushKey(ExtendedKey(scan::Right));
  m.PushKey(ExtendedKey(0x54));
  m.PushKeys("x1 \r");
  m.PushKey(CharKey(keys::Backspace));
  m.PushKeys("tF");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(RowNames(ListingLines()), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(m.TextAt(56, 9, 10), "ROM Title ");
  // The wait ended at the t; the F was never read.
  EXPECT_EQ(m.script().keys_left(), 1u);
}

TEST_F(CreateListingTest, EmptyDirectoryEndsWithAConsoleMessage) {
  const std::string missing = roms_.File("no-such-directory");
  MakeDirectory(roms_.File("subdirectory"));
  // Hidden as the host marks it: a leading dot on POSIX, the file's own
  // hidden or system attribute on Windows.
#if defined(_WIN32)
  PutFile("HIDDEN.GB", TitledRom("HIDDEN", 32768, 0x01));
  PutFile("SYSTEM.GB", TitledRom("SYSTEM", 32768, 0x01));
  AddAttributes(roms_.File("HIDDEN.GB"), FILE_ATTRIBUTE_HIDDEN);
  AddAttributes(roms_.File("SYSTEM.GB"), FILE_ATTRIBUTE_SYSTEM);
#else
  PutFile(".hidden.gb", TitledRom("HIDDEN", 32768, 0x01));
#endif
  for (const std::string& directory : {roms_.path(), missing}) {
    SCOPED_TRACE(directory);
    TestMachine m({"l", directory});
    m.PushKeys("t");
    EXPECT_EQ(RunZobrix(m), 0);
    EXPECT_EQ(m.WrittenBeforeTakeover(), "No Gameboy files in directory!\n");
    // The screen was never cleared or drawn, and no key was asked for.
    EXPECT_FALSE(m.taken_over());
    EXPECT_EQ(m.script().keys_left(), 1u);
    EXPECT_FALSE(PathExists(ListingPath()));
  }
}

TEST_F(CreateListingTest, EscAbortsBeforeAnythingIsWritten) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  WriteFile(ListingPath(), "an older listing");
  TestMachine m({"l", roms_.path()});
  m.PushKey(CharKey(keys::Escape));
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(ListingPath()), "an older listing");
  EXPECT_EQ(m.TextAt(56, 9, 9), "Aborting ");
  EXPECT_EQ(m.AttributeAt(56, 9), LightGreenOnBlack);
  EXPECT_EQ(m.RowText(10), std::string(80, ' '));
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), 11);
  EXPECT_EQ(m.script().keys_left(), 1u);
}

// Keys from a pipe or a file that choose nothing end the prompt after
// 4,096 of them, as a closed input does; from a terminal they never do.
struct IdlePromptCase {
  const char* name;
  bool from_terminal;
  int ignored_keys;
  bool aborted;
  friend void PrintTo(const IdlePromptCase& c, std::ostream* out) { *out << c.name; }
};

class CreateListingIdleKeysTest : public CreateListingTest,
                                  public ::testing::WithParamInterface<IdlePromptCase> {};

TEST_P(CreateListingIdleKeysTest, EndlessIgnoredKeysFromAStreamEndThePrompt) {
  const IdlePromptCase& c = GetParam();
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  WriteFile(ListingPath(), "an older listing");
  TestMachine m({"l", roms_.path()});
  if (!c.from_terminal) m.script().MarkAsStream();
  // Ignored keys of every kind: NUL bytes (unknown extended keys), an
  // arrow, a digit and Enter.
  const Key ignored[] = {ExtendedKey(scan::Unknown), ExtendedKey(scan::Right), CharKey('1'),
                         CharKey(keys::Enter)};
  for (int i = 0; i < c.ignored_keys; ++i) m.PushKey(ignored[i % 4]);
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);
  if (c.aborted) {
    EXPECT_EQ(m.TextAt(56, 9, 9), "Aborting ");
    EXPECT_EQ(ReadFile(ListingPath()), "an older listing");
    EXPECT_EQ(m.script().keys_left(), 1u);  // the t was never read
  } else {
    EXPECT_EQ(m.TextAt(56, 9, 10), "ROM Title ");
    EXPECT_EQ(RowNames(ListingLines()), (std::vector<std::string>{"GAME"}));
    EXPECT_EQ(m.script().keys_left(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreateListingIdleKeysTest,
    ::testing::Values(IdlePromptCase{"StreamAtTheLimitEnds", false, 4096, true},
                      IdlePromptCase{"StreamOneBelowTheLimitGoesOn", false, 4095, false},
                      IdlePromptCase{"TerminalNeverEnds", true, 10000, false}),
    [](const ::testing::TestParamInfo<IdlePromptCase>& info) { return info.param.name; });

// Records every percentage the progress meter shows while the command
// works, with the label beside it. The page is looked at after each change;
// a meter is drawn row by row, so a state counts once its bottom row (with
// the percentage) is there, and a new label counts with the next
// percentage.
class MeterWatch {
 public:
  explicit MeterWatch(const TestMachine& machine) : machine_(machine) {}
  void Look() {
    if (machine_.CharAt(1, 11) != 0xDA || machine_.CharAt(1, 13) != 0xC0) return;
    const std::string percent = machine_.TextAt(52, 13, 3);
    if (percent == last_percent_) return;
    last_percent_ = percent;
    const std::string top = machine_.TextAt(5, 11, 54);
    states.push_back(top.substr(0, top.find(" \xDA")) + " " + percent);
  }
  std::vector<std::string> states;

 private:
  const TestMachine& machine_;
  std::string last_percent_;
};

// A, B, C, D and E come in this order on every host: in byte order (POSIX),
// in the order of the names upper-cased and in the order made (Windows).
TEST_F(CreateListingTest, ProgressFillsOneBarOverTheThreePasses) {
  PutFiveFilesTwoImages();
  TestMachine m({"l", roms_.path()});
  MeterWatch watch(m);
  m.WatchPage([&watch] { watch.Look(); });
  m.PushKeys("f");
  EXPECT_EQ(RunZobrix(m), 0);
  const std::string searching = std::string(SearchingLabel) + " ";
  const std::string writing = std::string(WritingLabel) + " ";
  // Steps total falls from 15 to 13, 11 and 9 at the other files; the
  // step limit is 11; the record pass takes done/total to 7/10 and 9/11,
  // the two rows to 10/11 and 11/11.
  EXPECT_EQ(watch.states,
            (std::vector<std::string>{searching + "  8", searching + " 15", searching + " 27",
                                      searching + " 36", searching + " 56", searching + " 70",
                                      searching + " 82", writing + " 91", writing + "100"}));
}

struct PromptCell {
  std::string text;
  std::uint8_t colour;
};

TEST_F(CreateListingTest, PromptIsWrittenInItsPiecesAndColours) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("m");
  RunZobrix(m);
  const std::vector<PromptCell> pieces = {{"Which sorting method ", 7},
                                          {"(", 8},
                                          {"F", 15},
                                          {")", 8},
                                          {"ile", 7},
                                          {"/(", 8},
                                          {"T", 15},
                                          {")", 8},
                                          {"itle", 7},
                                          {"/(", 8},
                                          {"L", 15},
                                          {")", 8},
                                          {"icensee", 7},
                                          {"/(", 8},
                                          {"M", 15},
                                          {")", 8},
                                          {"Bit", 7},
                                          {": ", 8}};
  int column = 1;
  std::string prompt;
  for (const PromptCell& piece : pieces) {
    for (char c : piece.text) {
      EXPECT_EQ(m.CharAt(column, 9), static_cast<std::uint8_t>(c)) << "column " << column;
      EXPECT_EQ(m.AttributeAt(column, 9), piece.colour) << "column " << column;
      ++column;
    }
    prompt += piece.text;
  }
  EXPECT_EQ(prompt, "Which sorting method (F)ile/(T)itle/(L)icensee/(M)Bit: ");
  EXPECT_EQ(column, 56);
  // The answer stands where the cursor waited, in light green; the rest of
  // the row was cleared in that colour.
  EXPECT_EQ(m.TextAt(56, 9, 7), "MegaBit");
  for (int c = 56; c <= 80; ++c) {
    EXPECT_EQ(m.AttributeAt(c, 9), LightGreenOnBlack) << "column " << c;
  }
  EXPECT_EQ(m.TextAt(63, 9, 18), std::string(18, ' '));
}

TEST_F(CreateListingTest, FinalScreenShowsTheFullMeterBelowTheAnswer) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("l");
  EXPECT_EQ(RunZobrix(m), 0);
  const ScreenImage& usage = UsageScreenImage();
  for (int row = 1; row <= 6; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::size_t offset = ((row - 1) * 80 + (column - 1)) * 2;
      ASSERT_EQ(m.CharAt(column, row), usage[offset]) << column << "," << row;
      ASSERT_EQ(m.AttributeAt(column, row), usage[offset + 1]) << column << "," << row;
    }
  }
  EXPECT_EQ(m.TextAt(1, 9, 63), "Which sorting method (F)ile/(T)itle/(L)icensee/(M)Bit: Licensee");
  EXPECT_EQ(m.RowText(10), std::string(80, ' '));
  EXPECT_EQ(m.TextAt(1, 11, 27), "\xDA\xC4\xBF Writing Gameboy Files \xDA");
  EXPECT_EQ(m.CharAt(58, 11), 0xBF);
  EXPECT_EQ(m.TextAt(3, 12, 54), std::string(54, '\xB2'));
  EXPECT_EQ(m.TextAt(52, 13, 4), "100%");
  EXPECT_EQ(m.AttributeAt(55, 13), 0x0F);
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), 14);
  // The exit clean-up shows the cursor again.
  EXPECT_TRUE(m.page().CursorVisible());
}

TEST_F(CreateListingTest, HelpSwitchShowsTheHelpPageOnly) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  for (const char* help : {"?", "/h", "Help"}) {
    SCOPED_TRACE(help);
    TestMachine m({"l", help});
    m.PushKeys("t");
    EXPECT_EQ(RunZobrix(m), 0);
    EXPECT_EQ(m.script().keys_left(), 1u);
    EXPECT_FALSE(PathExists(ListingPath()));
  }
}

TEST_F(CreateListingTest, ListingOnTheCdromDriveIsRefused) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.SetCdromDriveLetter(CurrentDriveLetter());
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_FALSE(PathExists(ListingPath()));
  const std::string message = "ERROR: Can't create/modify \"ZOBLIST.DOC\" on CD-ROM Drive";
  EXPECT_EQ(m.TextAt(1, 9, static_cast<int>(message.size())), message);
}

}  // namespace
}  // namespace zobrix::testing
