// Tests of the progress meter: bar, percentage field, label in the top edge.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/testing/test_machine.h"
#include "shell/progress_meter.h"
#include "support/case_names.h"
#include "support/page_checks.h"

namespace zobrix {
namespace {

using testing::MarkPage;

// The shades are code page 437 glyphs above 0x7F, so they are negative where char is signed. That
// is why cells pass through GlyphAt before they are compared with these constants.
constexpr char Light = '\xB0';
constexpr char Dark = '\xB2';
constexpr std::uint8_t Grey = 0x07;
constexpr std::uint8_t DarkGrey = 0x08;
constexpr std::uint8_t Green = 0x0A;
constexpr std::uint8_t White = 0x0F;

// The count must not be negative: the cast would turn it into a huge size and the string
// constructor would throw.
std::string Repeat(char c, int count) {
  return std::string(static_cast<std::size_t>(count), c);
}

// Packs the attribute bytes of a horizontal run into a string, so that one comparison with the
// result of Colours checks the whole run, its length included.
std::string Attributes(const TestMachine& m, int column, int row, int length) {
  std::string attributes;
  for (int i = 0; i < length; ++i)
    attributes.push_back(static_cast<char>(m.AttributeAt(column + i, row)));
  return attributes;
}

// Builds the expected attribute string from run lengths, the counterpart of Attributes. The counts
// have to add up to the length read from the screen; {4, Grey}, {7, White}, {47, Grey} gives the
// 58 columns of a box row.
std::string Colours(std::initializer_list<std::pair<int, std::uint8_t>> runs) {
  std::string attributes;
  for (const auto& [count, attribute] : runs)
    attributes += Repeat(static_cast<char>(attribute), count);
  return attributes;
}

// The mark put on every cell, so that a test can tell which cells the
// meter wrote.
constexpr std::uint8_t MarkGlyph = '.';
// Yellow on blue. The meter tests expect grey, dark grey, green and white on black, so a cell the
// meter has written cannot keep this attribute by chance.
constexpr std::uint8_t MarkAttribute = 0x1E;

// Both bytes have to match, so a cell counts as touched even if just its glyph or just its colour
// has changed.
bool IsMarked(const TestMachine& m, int column, int row) {
  return m.CharAt(column, row) == MarkGlyph && m.AttributeAt(column, row) == MarkAttribute;
}

// The character of a cell as the char that the expected texts are made of.
char GlyphAt(const TestMachine& m, int column, int row) {
  return static_cast<char>(m.CharAt(column, row));
}

// Columns 3 to 56 are the bar of a meter whose left edge is at column 1. For a box standing
// elsewhere the range would have to move along with it.
int CountDarkCells(const TestMachine& m, int row) {
  int dark = 0;
  for (int column = 3; column <= 56; ++column) dark += GlyphAt(m, column, row) == Dark;
  return dark;
}

// One row of the percentage table. The percent is an int here and is narrowed to 16 bits at the
// call, so 65535 is the largest value that arrives unchanged.
struct PercentCase {
  int percent;
  int dark_cells;     // of the 54 visible cells
  // Right-aligned in three columns, so the blanks in front belong to the expected text.
  const char* field;  // columns 52-54
  std::uint8_t percent_sign;
  friend void PrintTo(const PercentCase& c, std::ostream* out) { *out << c.percent << " percent"; }
};

class ProgressMeterPercentTest : public ::testing::TestWithParam<PercentCase> {};

// The box starts at row 9, which puts the bar in row 10 and the percentage in row 11. The count is
// compared before the full text because a wrong number of cells is easier to read than two strings
// of shades.
TEST_P(ProgressMeterPercentTest, BarAndPercentageField) {
  const PercentCase& c = GetParam();
  TestMachine m;
  ShowProgressMeter(m, 1, 9, static_cast<std::uint16_t>(c.percent), "Copying");
  EXPECT_EQ(CountDarkCells(m, 10), c.dark_cells);
  // The dark cells come first, the light ones after them.
  EXPECT_EQ(m.TextAt(3, 10, 54), Repeat(Dark, c.dark_cells) + Repeat(Light, 54 - c.dark_cells));
  EXPECT_EQ(Attributes(m, 3, 10, 54), Colours({{54, Green}}));
  EXPECT_EQ(m.TextAt(52, 11, 3), c.field);
  EXPECT_EQ(Attributes(m, 52, 11, 3), Colours({{3, White}}));
  EXPECT_EQ(GlyphAt(m, 55, 11), '%');
  EXPECT_EQ(m.AttributeAt(55, 11), c.percent_sign);
}

// Cell n turns dark once the percentage exceeds n * 100 / 55. Cell 1 needs more than 1.8, so 1
// percent shows nothing and 2 percent shows one cell. Cell 54 needs more than 98.2, so 99 percent
// already fills the bar and just the number and the white sign tell it from 100. Values above 100
// are shown as 100.
INSTANTIATE_TEST_SUITE_P(
    ProgressMeterTest, ProgressMeterPercentTest,
    ::testing::Values(PercentCase{0, 0, "  0", Grey}, PercentCase{1, 0, "  1", Grey},
                      PercentCase{2, 1, "  2", Grey}, PercentCase{20, 10, " 20", Grey},
                      PercentCase{21, 11, " 21", Grey}, PercentCase{50, 27, " 50", Grey},
                      PercentCase{99, 54, " 99", Grey}, PercentCase{100, 54, "100", White},
                      PercentCase{150, 54, "100", White}, PercentCase{65535, 54, "100", White}),
    [](const ::testing::TestParamInfo<PercentCase>& info) {
      // GoogleTest needs a distinct name for each case of a suite; the percentages in the table
      // differ, so they can serve as the varying part.
      return testing::CaseName("Percent", static_cast<std::uint64_t>(info.param.percent));
    });

// Pins the comparison as strictly greater: a percentage that just reaches a threshold must not
// darken that cell.
TEST(ProgressMeterTest, ACellWhoseThresholdEqualsThePercentageStaysLight) {
  // Cells 11, 22, 33 and 44 have the thresholds 20, 40, 60 and 80 exactly.
  for (int percent : {20, 40, 60, 80}) {
    TestMachine m;
    ShowProgressMeter(m, 1, 9, static_cast<std::uint16_t>(percent), "");
    // The division is exact for these four values: 20 * 55 / 100 is 11. Cell n stands in column 2
    // + n, so at 20 percent column 13 is still light and column 12 is the last dark one.
    const int cell = percent * 55 / 100;
    EXPECT_EQ(GlyphAt(m, 2 + cell, 10), Light) << percent << "%";
    EXPECT_EQ(GlyphAt(m, 1 + cell, 10), Dark) << percent << "%";
  }
}

TEST(ProgressMeterTest, ExactCellsOfTheThreeRowsAtColumn1) {
  TestMachine m;
  ShowProgressMeter(m, 1, 9, 50, "Copying");
  // Top edge: corner, line, corner, blank, label, blank, corner, lines to 57, corner at 58.
  EXPECT_EQ(m.TextAt(1, 9, 58), "\xDA\xC4\xBF Copying \xDA" + Repeat('\xC4', 44) + "\xBF");
  // The last 47 grey cells are the blank after the label, the corner, 44 lines and the closing
  // corner.
  EXPECT_EQ(Attributes(m, 1, 9, 58), Colours({{4, Grey}, {7, White}, {47, Grey}}));
  // Bar: side, blank, 54 cells, blank, side.
  EXPECT_EQ(m.TextAt(1, 10, 58), "\xB3 " + Repeat(Dark, 27) + Repeat(Light, 27) + " \xB3");
  // The left side is grey and the right side dark grey, so the two side glyphs differ in colour
  // though not in shape.
  EXPECT_EQ(Attributes(m, 1, 10, 58), Colours({{2, Grey}, {54, Green}, {2, DarkGrey}}));
  // Bottom edge: corner, 49 lines, corner at 51, percentage 52-54, % at 55, corners 56-58.
  EXPECT_EQ(m.TextAt(1, 11, 58), "\xC0" + Repeat('\xC4', 49) + "\xD9 50%\xC0\xC4\xD9");
  EXPECT_EQ(Attributes(m, 1, 11, 58),
            Colours({{51, DarkGrey}, {3, White}, {1, Grey}, {3, DarkGrey}}));
}

TEST(ProgressMeterTest, WritesExactlyTheBoxAndLeavesCursorAndColoursAlone) {
  TestMachine m;
  MarkPage(m, MarkGlyph, MarkAttribute);
  m.MoveCursor(7, 3);
  m.SetColours(14, 1);
  // Read before the meter is drawn, so that a colour change left behind by the drawing shows up in
  // the comparison below.
  const std::uint8_t console_attribute = m.page().text_attribute();
  ShowProgressMeter(m, 1, 11, 100, "Listing");
  EXPECT_EQ(m.CursorColumn(), 7);
  EXPECT_EQ(m.CursorRow(), 3);
  EXPECT_EQ(m.page().text_attribute(), console_attribute);
  // Nothing before or after the three rows of 58 columns.
  for (int row = 10; row <= 14; ++row) {
    // Rows 11 to 13 belong to the box, so there the check starts just right of it at column 59;
    // rows 10 and 14 must be untouched over their full width.
    const int first = (row >= 11 && row <= 13) ? 59 : 1;
    for (int column = first; column <= 80; ++column) {
      EXPECT_TRUE(IsMarked(m, column, row)) << "column " << column << ", row " << row;
    }
  }
  // Two opposite corners prove that the box was drawn at all. Without them a call that does
  // nothing would pass the checks above.
  EXPECT_EQ(GlyphAt(m, 1, 11), '\xDA');
  EXPECT_EQ(GlyphAt(m, 58, 13), '\xD9');
}

// Both blanks around the label stay even when nothing stands between them. Label and line together
// fill 51 columns, so an empty label leaves 51 line characters where "Copying" leaves 44.
TEST(ProgressMeterTest, EmptyLabel) {
  TestMachine m;
  ShowProgressMeter(m, 1, 9, 0, "");
  EXPECT_EQ(m.TextAt(1, 9, 58), "\xDA\xC4\xBF  \xDA" + Repeat('\xC4', 51) + "\xBF");
  EXPECT_EQ(Attributes(m, 1, 9, 58), Colours({{58, Grey}}));
}

// Covers the limit itself, one character more and 200 more. At 50 characters a single line
// character is left between the last two corners, and the marked cell at column 59 shows that the
// excess does not spill out of the box.
TEST(ProgressMeterTest, LabelsOf50CharactersOrMoreAreCutTo50) {
  const std::string fifty = "12345678901234567890123456789012345678901234567890";
  for (const std::string& label : {fifty, fifty + "X", fifty + std::string(200, 'Y')}) {
    TestMachine m;
    MarkPage(m, MarkGlyph, MarkAttribute);
    ShowProgressMeter(m, 1, 9, 10, label);
    EXPECT_EQ(m.TextAt(1, 9, 58), "\xDA\xC4\xBF " + fifty + " \xDA\xC4\xBF") << label.size();
    EXPECT_EQ(Attributes(m, 1, 9, 58), Colours({{4, Grey}, {50, White}, {4, Grey}}));
    EXPECT_TRUE(IsMarked(m, 59, 9));
  }
}

// Drawing over an old meter must give the same screen as drawing on a new machine. The first label
// has 41 characters, so the second call has to turn most of them back into line. The full 80
// columns are compared, colours too.
TEST(ProgressMeterTest, AShorterLabelAfterALongerOneLeavesNoTrace) {
  TestMachine redrawn;
  ShowProgressMeter(redrawn, 1, 9, 30, "C:\\ROMS\\A VERY LONG FILE NAME OF A ROM.GB");
  ShowProgressMeter(redrawn, 1, 9, 31, "AB");
  TestMachine fresh;
  ShowProgressMeter(fresh, 1, 9, 31, "AB");
  for (int row = 9; row <= 11; ++row) {
    EXPECT_EQ(redrawn.RowText(row), fresh.RowText(row)) << "row " << row;
    EXPECT_EQ(Attributes(redrawn, 1, row, 80), Attributes(fresh, 1, row, 80)) << "row " << row;
  }
}

TEST(ProgressMeterTest, StandsWhereItsTopLeftCornerIs) {
  TestMachine m;
  MarkPage(m, MarkGlyph, MarkAttribute);
  // Column 23 is the rightmost place where the whole box fits: 23 + 57 is 80. The percentage moves
  // along by 22 columns, from 52 to 74.
  ShowProgressMeter(m, 23, 2, 100, "X");
  EXPECT_EQ(m.TextAt(23, 2, 6), "\xDA\xC4\xBF X ");
  EXPECT_EQ(GlyphAt(m, 80, 2), '\xBF');
  EXPECT_EQ(GlyphAt(m, 23, 3), '\xB3');
  EXPECT_EQ(GlyphAt(m, 80, 3), '\xB3');
  EXPECT_EQ(m.TextAt(74, 4, 7), "100%\xC0\xC4\xD9");
  EXPECT_TRUE(IsMarked(m, 22, 2));
  // This cell directly follows column 80 of row 4 in screen order, so it would be the first one
  // hit if the bottom edge ran on past the end of its row.
  EXPECT_TRUE(IsMarked(m, 1, 5));
}

// Rows beyond 25 are to be skipped one by one: a box that is partly on the page still shows its
// upper rows.
TEST(ProgressMeterTest, PartsBelowThePageAreDropped) {
  TestMachine m;
  MarkPage(m, MarkGlyph, MarkAttribute);
  // Rows 24 and 25 are drawn; the bottom edge would lie below the page.
  ShowProgressMeter(m, 1, 24, 100, "End");
  EXPECT_EQ(m.TextAt(1, 24, 9), "\xDA\xC4\xBF End \xDA");
  EXPECT_EQ(GlyphAt(m, 58, 25), '\xB3');
  EXPECT_TRUE(IsMarked(m, 59, 25));
  // A box wholly below the page writes nothing at all.
  TestMachine below;
  MarkPage(below, MarkGlyph, MarkAttribute);
  ShowProgressMeter(below, 1, 40, 50, "Nowhere");
  // A page that nobody wrote to reads as 80 mark glyphs in each row.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(below.RowText(row), std::string(80, '.'));
}

}  // namespace
}  // namespace zobrix
