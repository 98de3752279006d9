// The console display on a real console: the page lands in the console's
// cells at the window's top-left corner, the size is the window's, and the
// modes and code pages come back when the display goes.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/cp437.h"
#include "platform/windows/console_display.h"
#include "platform/windows/wide_text.h"
#include "support/page_writes.h"

namespace zobrix::windows {
namespace {

using zobrix::testing::PutText;

// Gives each test the real console in a known state, lets a display draw a page and go out of
// scope, then reads cells, cursor and modes back through the console's own calls. SetUp opens the
// console and sets its modes, code page and colours, so that a restored value can be told from a
// changed one. The display borrows the handle, which TearDown closes. Positions count from 1 at
// the window's corner, and CellAt turns them into places in the screen buffer.
class ConsoleDisplayOnAConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(output_, INVALID_HANDLE_VALUE)
        << "no console: the test program must start on a terminal";
    ASSERT_TRUE(::SetConsoleMode(output_, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT));
    ASSERT_TRUE(::SetConsoleOutputCP(437));
    ASSERT_TRUE(::SetConsoleTextAttribute(output_, 0x07));
  }
  void TearDown() override {
    if (output_ != INVALID_HANDLE_VALUE) ::CloseHandle(output_);
  }
  CHAR_INFO CellAt(int column, int row) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(output_, &info);
    CHAR_INFO cell{};
    // The window may be scrolled within its buffer: with the top at 100, row 5 is buffer row 104.
    const auto x = static_cast<SHORT>(info.srWindow.Left + column - 1);
    const auto y = static_cast<SHORT>(info.srWindow.Top + row - 1);
    // Both corners of the region are inclusive, so naming the same place twice reads a single
    // cell.
    SMALL_RECT region{x, y, x, y};
    ::ReadConsoleOutputW(output_, &cell, COORD{1, 1}, COORD{0, 0}, &region);
    return cell;
  }
  HANDLE output_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleDisplayOnAConsoleTest, PageLandsInTheConsolesCellsAndTheCursorWhereThePageHasIt) {
  TextPage page;
  PutText(page, 1, 1, "\xC9\xCD\xBB title", 0x1E);
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  PutText(page, 3, 5, std::string("A\x01\x00Z", 4), 0x0A);
  page.MoveCursor(7, 5);
  {
    // The inner scope destroys the display before any cell is read, so the checks see what remains
    // on the console afterwards.
    ConsoleDisplay display(INVALID_HANDLE_VALUE, output_, ColourMode::TrueColour);
    display.TakeOver(page);
    display.Finish(page, true);
  }
  for (const auto& [column, row] :
       {std::pair{1, 1}, {2, 1}, {3, 1}, {5, 1}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {40, 12}}) {
    // The page holds code page 437 bytes and the console UTF-16, so the expected glyph is
    // converted first. Cells 4, 5 and 5, 5 check control bytes, and 40, 12 one that was left
    // blank.
    const std::wstring glyph = WideFromUtf8(Cp437Glyph(page.CharAt(column, row)));
    EXPECT_EQ(CellAt(column, row).Char.UnicodeChar, glyph.at(0))
        << "column " << column << ", row " << row;
  }
  // The console's attributes are the page's where the console carries the
  // sequences out through its own calls (Wine); Windows 10 keeps 24-bit
  // colours apart from the attributes.
  if (ConsoleShowsSequencesAsText(output_)) {
    // The mask keeps the two colour digits and drops the flags in the high byte.
    EXPECT_EQ(CellAt(1, 1).Attributes & 0xFF, 0x1E);
    EXPECT_EQ(CellAt(3, 5).Attributes & 0xFF, 0x0A);
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(output_, &info));
  EXPECT_EQ(info.dwCursorPosition.X - info.srWindow.Left + 1, 7);
  EXPECT_EQ(info.dwCursorPosition.Y - info.srWindow.Top + 1, 5);
}

// Where the console carries the sequences out through its own calls
// (Wine), a colour reaches its terminal only with a cell drawn in it: the
// finish draws the cell under the cursor, where the prompt goes, in the
// console's own colours, and the terminal is left in them.
TEST_F(ConsoleDisplayOnAConsoleTest, FinishDrawsTheCellUnderTheCursorInTheConsolesColours) {
  if (!ConsoleShowsSequencesAsText(output_)) {
    GTEST_SKIP() << "NOT RUN: this console acts on the sequences itself (Windows 10), so the "
                    "reset reaches the terminal as it is";
  }
  TextPage page;
  PutText(page, 1, 6, "    ", 0x2F);
  page.MoveCursor(1, 6);
  {
    ConsoleDisplay display(INVALID_HANDLE_VALUE, output_, ColourMode::TrueColour);
    display.TakeOver(page);
    display.Finish(page, true);
  }
  EXPECT_EQ(CellAt(1, 6).Attributes & 0xFF, 0x07);
  EXPECT_EQ(CellAt(2, 6).Attributes & 0xFF, 0x2F);
}

TEST_F(ConsoleDisplayOnAConsoleTest, ModesAndCodePageComeBackWhenTheDisplayGoes) {
  {
    ConsoleDisplay display(INVALID_HANDLE_VALUE, output_, ColourMode::TrueColour);
    // The code page has already changed once the display is built, before anything is drawn.
    EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    TextPage page;
    display.TakeOver(page);
    display.Finish(page, true);
  }
  DWORD mode = 0;
  ASSERT_TRUE(::GetConsoleMode(output_, &mode));
  EXPECT_EQ(mode, static_cast<DWORD>(ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT));
  // SetUp chose 437, which differs from UTF-8, so this value can only come from the display
  // putting it back.
  EXPECT_EQ(::GetConsoleOutputCP(), 437u);
}

TEST_F(ConsoleDisplayOnAConsoleTest, SizeIsTheWindowsOwn) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(output_, &info));
  const TerminalSize size = QueryConsoleWindowSize(output_);
  EXPECT_EQ(size.columns, info.srWindow.Right - info.srWindow.Left + 1);
  EXPECT_EQ(size.rows, info.srWindow.Bottom - info.srWindow.Top + 1);
  EXPECT_EQ(QueryConsoleWindowSize(INVALID_HANDLE_VALUE), (TerminalSize{PageColumns, PageRows}));
}

}  // namespace
}  // namespace zobrix::windows
