// The text page model: console output, wrapping, scrolling and clearing.
#include "platform/screen/text_page.h"

#include <gtest/gtest.h>

#include <string>

namespace zobrix {
namespace {

// Joins the 80 character bytes of one row, blanks included, so a caller cuts out the part it wants
// to compare. They stay raw page bytes, not UTF-8 glyphs.
std::string Row(const TextPage& page, int row) {
  std::string text;
  for (int column = 1; column <= PageColumns; ++column) {
    text.push_back(static_cast<char>(page.CharAt(column, row)));
  }
  return text;
}

TEST(TextPageTest, ConsoleWritesInTheCurrentColoursAndAdvances) {
  TextPage page;
  page.SetForeground(10);
  page.SetBackground(0);
  page.MoveCursor(5, 3);
  page.WriteConsole("AB");
  EXPECT_EQ(page.CharAt(5, 3), 'A');
  EXPECT_EQ(page.CharAt(6, 3), 'B');
  // The background sits in the high four bits and the foreground in the low four, so 0 and 10 give
  // 0x0A.
  EXPECT_EQ(page.AttributeAt(6, 3), 0x0A);
  EXPECT_EQ(page.cursor_column(), 7);
  EXPECT_EQ(page.cursor_row(), 3);
}

TEST(TextPageTest, BackspaceMovesOneColumnBackWithoutWriting) {
  TextPage page;
  page.MoveCursor(10, 9);
  // The X moves the cursor from 10 to 11 and the backspace brings it back to 10, with the X left
  // standing.
  page.WriteConsole("X\x08");
  EXPECT_EQ(page.cursor_column(), 10);
  EXPECT_EQ(page.CharAt(10, 9), 'X');
  // Column 1 has nothing to its left, so the column must stay 1.
  page.MoveCursor(1, 9);
  page.WriteConsole("\x08");
  EXPECT_EQ(page.cursor_column(), 1);
}

TEST(TextPageTest, OtherControlBytesAreGlyphs) {
  TextPage page;
  // Carriage return and line feed do not move the cursor here: four bytes fill four cells and
  // leave it in column 5.
  page.WriteConsole("\x0D\x0A\x07\x1B");
  EXPECT_EQ(page.CharAt(1, 1), 0x0D);
  EXPECT_EQ(page.CharAt(4, 1), 0x1B);
  EXPECT_EQ(page.cursor_column(), 5);
  EXPECT_EQ(page.cursor_row(), 1);
}

TEST(TextPageTest, WrapsAtColumn80AndScrollsAtRow25) {
  TextPage page;
  page.SetForeground(15);
  page.SetBackground(2);
  page.MoveCursor(79, 25);
  page.WriteConsole("abc");
  // "ab" fills columns 79 and 80 of row 25; "c" lands after the scroll.
  EXPECT_EQ(page.CharAt(79, 24), 'a');
  EXPECT_EQ(page.CharAt(80, 24), 'b');
  EXPECT_EQ(page.CharAt(1, 25), 'c');
  EXPECT_EQ(page.AttributeAt(40, 25), 0x2F);  // the new row takes the console colours
  EXPECT_EQ(page.cursor_row(), 25);
  EXPECT_EQ(page.cursor_column(), 2);
}

TEST(TextPageTest, LineEndAtTheLastRowScrollsThePage) {
  TextPage page;
  page.MoveCursor(1, 1);
  page.WriteConsole("top");
  page.MoveCursor(1, 2);
  page.WriteConsole("second");
  // Row 25 has no row below it, so the page moves up: "second" goes from row 2 to row 1 and "top"
  // is lost.
  page.MoveCursor(1, 25);
  page.WriteLineEnd();
  EXPECT_EQ(Row(page, 1).substr(0, 6), "second");
  EXPECT_EQ(page.cursor_row(), 25);
  EXPECT_EQ(page.cursor_column(), 1);
}

TEST(TextPageTest, ClearingUsesTheCurrentColours) {
  TextPage page;
  page.SetForeground(10);
  page.SetBackground(0);
  page.ClearScreen();
  EXPECT_EQ(page.AttributeAt(80, 25), 0x0A);
  EXPECT_EQ(page.cursor_column(), 1);
  page.MoveCursor(1, 9);
  page.WriteConsole("Which");
  page.SetForeground(7);
  page.SetBackground(2);
  // "Which" left the cursor in column 6, so columns 6 to 80 take 0x27. Row 10 keeps the 0x0A of
  // ClearScreen.
  page.ClearToEndOfRow();
  EXPECT_EQ(page.CharAt(5, 9), 'h');
  EXPECT_EQ(page.CharAt(6, 9), ' ');
  EXPECT_EQ(page.AttributeAt(80, 9), 0x27);
  EXPECT_EQ(page.AttributeAt(1, 10), 0x0A);
}

TEST(TextPageTest, TextMode3ResetsBiosDataAndClears) {
  TextPage page;
  page.SetBiosData(7, 40);
  page.MoveCursor(3, 3);
  page.WriteConsole("x");  // mode 7: console writes the monochrome page
  // Row 3, column 3 is byte (2 * 80 + 2) * 2 = 324. Rows are 80 cells wide here although 40
  // columns were set.
  EXPECT_EQ(page.Segment(MonoSegment)[((2 * 80) + 2) * 2], 'x');
  page.SetTextMode3();
  EXPECT_EQ(page.video_mode(), 3);
  EXPECT_EQ(page.columns(), 80);
  EXPECT_EQ(page.cursor_column(), 1);
  EXPECT_EQ(page.cursor_row(), 1);
  EXPECT_EQ(page.AttributeAt(1, 1), 0x07);
}

TEST(TextPageTest, CursorTypeDecidesVisibility) {
  TextPage page;
  page.SetCursorType(HiddenCursorType);
  EXPECT_FALSE(page.CursorVisible());
  page.SetCursorType(VisibleCursorType);
  EXPECT_TRUE(page.CursorVisible());
}

}  // namespace
}  // namespace zobrix
