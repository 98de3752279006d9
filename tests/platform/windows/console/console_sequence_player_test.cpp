// The renderer's sequences carried out through the console's calls: the
// cells, colours, cursor and modes they must leave in the console.
#include "platform/windows/console_sequence_player.h"

#include <gtest/gtest.h>

#include <string>

namespace zobrix::windows {
namespace {

// Plays escape sequences into the real console and reads back the cells, attributes, cursor and
// modes they leave. Sequences count columns and rows from 1 at the window's corner, while the
// console's calls count from 0 at the buffer's corner; CellAt and CursorInWindow convert between
// the two. Both rely on the window position that SetUp notes once, so their results hold only
// while the window stays where it was. SetUp also saves the output mode before a test can switch
// line wrap, and TearDown puts it back.
class ConsoleSequencePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(output_, INVALID_HANDLE_VALUE)
        << "no console: the test program must start on a terminal";
    ASSERT_TRUE(::GetConsoleMode(output_, &saved_mode_));
    // Grey on black is the attribute that the tests expect to find after a colour reset.
    ASSERT_TRUE(::SetConsoleTextAttribute(output_, 0x07));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(output_, &info));
    window_ = info.srWindow;
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a fatal failure in SetUp, so the handle may never have
    // been opened.
    if (output_ == INVALID_HANDLE_VALUE) return;
    ::SetConsoleMode(output_, saved_mode_);
    ::SetConsoleTextAttribute(output_, 0x07);
    ::CloseHandle(output_);
  }
  // The character and attribute at a 1-based column and row of the window.
  std::pair<wchar_t, WORD> CellAt(int column, int row) {
    // A failed read leaves zeros, which match none of the characters or attributes the tests
    // expect.
    CHAR_INFO cell{};
    // The corners are inclusive, so equal corners select one cell. With the window's top left at
    // 0,100 in the buffer, column 5 and row 3 read the buffer cell 4,102.
    SMALL_RECT region{
        static_cast<SHORT>(window_.Left + column - 1), static_cast<SHORT>(window_.Top + row - 1),
        static_cast<SHORT>(window_.Left + column - 1), static_cast<SHORT>(window_.Top + row - 1)};
    ::ReadConsoleOutputW(output_, &cell, COORD{1, 1}, COORD{0, 0}, &region);
    return {cell.Char.UnicodeChar, cell.Attributes};
  }
  COORD CursorInWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(output_, &info);
    return COORD{static_cast<SHORT>(info.dwCursorPosition.X - window_.Left + 1),
                 static_cast<SHORT>(info.dwCursorPosition.Y - window_.Top + 1)};
  }

  HANDLE output_ = INVALID_HANDLE_VALUE;
  DWORD saved_mode_ = 0;
  SMALL_RECT window_{};
};

TEST_F(ConsoleSequencePlayerTest, ClearMovesAndGlyphsLandInTheirCells) {
  ConsoleSequencePlayer player(output_);
  // A at 5,3 and B; two right: C at 9,3; two left: D at 8,3; down: E at
  // 9,4; column 7: F; up: G at 8,3 over D; CR LF: H at 1,4.
  player.Play("\x1b[0m\x1b[H\x1b[2J\x1b[3;5HAB\x1b[2CC\x1b[2DD\x1b[BE\x1b[7GF\x1b[AG\r\nH");
  EXPECT_EQ(CellAt(5, 3).first, L'A');
  EXPECT_EQ(CellAt(6, 3).first, L'B');
  // The move two to the right passes over this cell, so it still holds the blank from the clear.
  EXPECT_EQ(CellAt(7, 3).first, L' ');
  EXPECT_EQ(CellAt(9, 3).first, L'C');
  EXPECT_EQ(CellAt(8, 3).first, L'G');
  EXPECT_EQ(CellAt(9, 4).first, L'E');
  EXPECT_EQ(CellAt(7, 4).first, L'F');
  EXPECT_EQ(CellAt(1, 4).first, L'H');
  EXPECT_EQ(CellAt(8, 3).second, 0x07);
  // H went into column 1 of row 4, which leaves the cursor one column further on.
  EXPECT_EQ(CursorInWindow().X, 2);
  EXPECT_EQ(CursorInWindow().Y, 4);
}

TEST_F(ConsoleSequencePlayerTest, GlyphsBeyondAsciiArriveWhole) {
  ConsoleSequencePlayer player(output_);
  // Cut inside a sequence and inside a glyph: the rest follows.
  player.Play("\x1b[0m\x1b[H\x1b[2J\x1b[2;");
  // This ends the move to row 2, column 3 and brings two of the three bytes of U+2554; the last
  // one, 0x94, comes with the next call. The player must therefore keep both an unfinished
  // sequence and an unfinished glyph between calls.
  player.Play("3H\xE2\x95");
  player.Play("\x94\xE2\x96\x91");
  EXPECT_EQ(CellAt(3, 2).first, L'\u2554');
  EXPECT_EQ(CellAt(4, 2).first, L'\u2591');
}

struct ColourCase {
  const char* name;
  // Only the parameters: the test puts the escape and bracket before them and the closing m after
  // them.
  const char* sgr;
  WORD attribute;
};

// The console fixture already derives from Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ConsoleColourTest : public ConsoleSequencePlayerTest,
                          public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ConsoleColourTest, ColoursBecomeTheConsolesAttributes) {
  ConsoleSequencePlayer player(output_);
  // X takes the case's colours and Y follows a reset. For "31;46", red is 4 and cyan is 2 + 1 = 3,
  // so X must have 3 * 16 + 4 = 0x34 and Y 0x07.
  player.Play(std::string("\x1b[0m\x1b[H\x1b[2J\x1b[") + GetParam().sgr + "mX\x1b[0mY");
  EXPECT_EQ(CellAt(1, 1).first, L'X');
  EXPECT_EQ(CellAt(1, 1).second, GetParam().attribute);
  EXPECT_EQ(CellAt(2, 1).second, 0x07) << "reset";
}

// Console attributes: blue 1, green 2, red 4, bright 8; background times 16.
INSTANTIATE_TEST_SUITE_P(
    Sgr, ConsoleColourTest,
    ::testing::Values(ColourCase{"LightGreenOnBlack24Bit", "38;2;85;255;85;48;2;0;0;0", 0x0A},
                      ColourCase{"YellowOnBlue24Bit", "38;2;255;255;85;48;2;0;0;170", 0x1E},
                      ColourCase{"BrownOnRed24Bit", "38;2;170;85;0;48;2;170;0;0", 0x46},
                      ColourCase{"BrightWhiteAnsi", "97", 0x0F},
                      ColourCase{"RedOnCyanAnsi", "31;46", 0x34},
                      ColourCase{"ReverseVideo", "7", 0x70}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

TEST_F(ConsoleSequencePlayerTest, PrivateModesSetCursorAndLineWrap) {
  ConsoleSequencePlayer player(output_);
  CONSOLE_CURSOR_INFO cursor{};
  player.Play("\x1b[?25l\x1b[?7l");
  ASSERT_TRUE(::GetConsoleCursorInfo(output_, &cursor));
  EXPECT_FALSE(cursor.bVisible);
  DWORD mode = 0;
  ASSERT_TRUE(::GetConsoleMode(output_, &mode));
  EXPECT_EQ(mode & ENABLE_WRAP_AT_EOL_OUTPUT, 0u);
  // Switching both back on shows that the player sets the states in both directions, whatever they
  // were before the test.
  player.Play("\x1b[?25h\x1b[?7h");
  ASSERT_TRUE(::GetConsoleCursorInfo(output_, &cursor));
  EXPECT_TRUE(cursor.bVisible);
  ASSERT_TRUE(::GetConsoleMode(output_, &mode));
  EXPECT_NE(mode & ENABLE_WRAP_AT_EOL_OUTPUT, 0u);
}

TEST_F(ConsoleSequencePlayerTest, RestoreShowsTheCursorResetsColoursAndLeavesBelowTheRow) {
  ConsoleSequencePlayer player(output_);
  player.Play("\x1b[0m\x1b[H\x1b[2J\x1b[?25l\x1b[38;2;255;255;85m\x1b[5;9H");
  // The last row is given as 3, so the cursor must end at column 1 of row 4, although the
  // sequences left it at column 9 of row 5.
  RestorePlayedConsole(output_, 0x07, 3);
  CONSOLE_CURSOR_INFO cursor{};
  ASSERT_TRUE(::GetConsoleCursorInfo(output_, &cursor));
  EXPECT_TRUE(cursor.bVisible);
  EXPECT_EQ(CursorInWindow().X, 1);
  EXPECT_EQ(CursorInWindow().Y, 4);
  // A plain write takes the console's current attribute, so the cell of Z tells whether the yellow
  // set above is gone.
  DWORD written = 0;
  ::WriteConsoleW(output_, L"Z", 1, &written, nullptr);
  EXPECT_EQ(CellAt(1, 4).second, 0x07);
}

// Wine's console sends a colour to its terminal only with a cell drawn in
// it: the restore draws the cell where the prompt goes in the console's own
// colours, or the terminal keeps the page's last colour for the prompt.
TEST_F(ConsoleSequencePlayerTest, RestoreDrawsTheCellWhereThePromptGoesInTheConsolesColours) {
  ConsoleSequencePlayer player(output_);
  player.Play("\x1b[0m\x1b[H\x1b[2J\x1b[4;1H\x1b[92m    \x1b[3;5HXY");
  ASSERT_EQ(CellAt(1, 4).second, 0x0A);
  RestorePlayedConsole(output_, 0x07, 3);
  EXPECT_EQ(CursorInWindow().X, 1);
  EXPECT_EQ(CursorInWindow().Y, 4);
  EXPECT_EQ(CellAt(1, 4), (std::pair<wchar_t, WORD>{L' ', 0x07}));
  // The page itself keeps its colours.
  EXPECT_EQ(CellAt(2, 4), (std::pair<wchar_t, WORD>{L' ', 0x0A}));
  EXPECT_EQ(CellAt(5, 3), (std::pair<wchar_t, WORD>{L'X', 0x0A}));
}

// Wine's ntdll exports wine_get_version and the one in Windows does not.
bool RunsUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST_F(ConsoleSequencePlayerTest, ProbeFindsWhetherTheConsoleActsOnSequences) {
  DWORD written = 0;
  ::WriteConsoleW(output_, L"\r\nab", 4, &written, nullptr);
  // After the line break and "ab" the cursor stands in column 3, so b is in the column before it.
  // The probe must leave both the cursor and these cells as they were.
  const COORD before = CursorInWindow();
  const bool shows_text = ConsoleShowsSequencesAsText(output_);
  // Windows 10 acts on the sequences; Wine's console keeps their bytes as
  // characters, which is what the probe must find there.
  EXPECT_EQ(shows_text, RunsUnderWine());
  EXPECT_EQ(CursorInWindow().X, before.X);
  EXPECT_EQ(CursorInWindow().Y, before.Y);
  EXPECT_EQ(CellAt(before.X, before.Y).first, L' ') << "the probe's cells stayed";
  EXPECT_EQ(CellAt(before.X - 1, before.Y).first, L'b');
}

TEST(ConsoleSequenceProbeTest, HandleThatIsNoConsoleTakesTheBytesAsTheyAre) {
  // False is also the answer for a console that acts on sequences, so both cases look the same to
  // a caller.
  EXPECT_FALSE(ConsoleShowsSequencesAsText(INVALID_HANDLE_VALUE));
}

}  // namespace
}  // namespace zobrix::windows
