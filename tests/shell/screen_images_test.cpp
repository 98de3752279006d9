// Tests of the three screen images: usage screen, information template, help frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "shell/screens/screen_image.h"

namespace zobrix {
namespace {

constexpr std::uint8_t Grey = 0x07;
constexpr std::uint8_t DarkGrey = 0x08;
constexpr std::uint8_t Green = 0x0A;
constexpr std::uint8_t White = 0x0F;

// Turns a position counted from 1 into a byte offset. Cells take two bytes, the character first
// and its attribute second, in rows of 80: column 7, row 6 gives (5 * 80 + 6) * 2 = 812. Column
// and row must be at least 1, since a negative result would wrap to a huge offset.
std::size_t CellOffset(int column, int row) {
  return ((row - 1) * 80 + (column - 1)) * 2;
}

std::uint8_t CharOf(const ScreenImage& image, int column, int row) {
  return image[CellOffset(column, row)];
}

// The attribute is the odd byte right behind the character.
std::uint8_t AttrOf(const ScreenImage& image, int column, int row) {
  return image[CellOffset(column, row) + 1];
}

// Reads consecutive cells without regard to the row's end: a length that passes column 80 would go
// on with column 1 of the next row.
std::string TextOf(const ScreenImage& image, int column, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i)
    text.push_back(static_cast<char>(CharOf(image, column + i, row)));
  return text;
}

// Columns first..last of a row hold blanks.
void ExpectBlank(const ScreenImage& image, int row, int first, int last) {
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(CharOf(image, column, row), ' ') << "column " << column << ", row " << row;
  }
}

// Both ends are included. A range whose first column lies beyond its last checks nothing and
// passes.
void ExpectColour(const ScreenImage& image, int row, int first, int last, std::uint8_t attribute) {
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(AttrOf(image, column, row), attribute) << "column " << column << ", row " << row;
  }
}

// --- Usage screen -----------------------------------------------------------

TEST(ScreenImagesTest, UsageLineAndCommandsHeading) {
  const ScreenImage& image = UsageScreenImage();
  EXPECT_EQ(TextOf(image, 1, 9, 50), "Usage: ZOBRIX [command] [input file] [output file]");
  ExpectColour(image, 9, 1, 50, Green);
  // The text has 50 characters, so the remaining 30 columns must be blank; this catches trailing
  // leftovers that TextOf does not read.
  ExpectBlank(image, 9, 51, 80);

  EXPECT_EQ(TextOf(image, 1, 11, 11), "<commands>:");
  ExpectColour(image, 11, 1, 11, White);
  ExpectBlank(image, 11, 12, 80);
}

TEST(ScreenImagesTest, UsageVersionLine) {
  const ScreenImage& image = UsageScreenImage();
  ExpectBlank(image, 6, 1, 6);
  EXPECT_EQ(TextOf(image, 7, 6, 11), "ZOBRIX v1.0");
  // The 11 characters starting at column 7 end at column 17.
  ExpectColour(image, 6, 7, 17, DarkGrey);
  ExpectBlank(image, 6, 18, 80);
}

// A command row holds the letter at column 4, a colon at column 6 and the description from column
// 8 on.
struct CommandLine {
  int row;
  char letter;
  std::string_view description;
  int white_from;  // column
  int white_to;
};

// Rows 12 to 19 without a gap. The white part is normally the single character that matches the
// command letter; for '?' it is the whole word "help", columns 13 to 16.
constexpr CommandLine CommandLines[] = {
    {12, 'i', "Show cartridge Information", 23, 23},
    {13, 'r', "Remove Smart Card header", 8, 8},
    {14, 'a', "Add Smart Card header", 8, 8},
    {15, 'p', "IPS Patch Rom", 9, 9},
    {16, 'c', "Checksum Repair", 8, 8},
    {17, 'l', "Create Listing", 15, 15},
    {18, 'e', "Rename Rom Name", 9, 9},
    {19, '?', "Show help on options", 13, 16},
};

TEST(ScreenImagesTest, UsageCommandLinesCellForCell) {
  const ScreenImage& image = UsageScreenImage();
  for (const CommandLine& line : CommandLines) {
    // Adds the row to the message of a failed check, since several checks below do not name it
    // themselves.
    SCOPED_TRACE(std::string("row ") + std::to_string(line.row));
    ExpectBlank(image, line.row, 1, 3);
    EXPECT_EQ(CharOf(image, 4, line.row), line.letter);
    EXPECT_EQ(AttrOf(image, 4, line.row), Green);
    EXPECT_EQ(CharOf(image, 5, line.row), ' ');
    EXPECT_EQ(CharOf(image, 6, line.row), ':');
    EXPECT_EQ(AttrOf(image, 6, line.row), Grey);
    EXPECT_EQ(CharOf(image, 7, line.row), ' ');
    const int length = static_cast<int>(line.description.size());
    EXPECT_EQ(TextOf(image, 8, line.row, length), line.description);
    for (int column = 8; column < 8 + length; ++column) {
      // For row 17 column 15 alone is white, the L of "Listing"; the other characters of the
      // description must be grey.
      const bool white = column >= line.white_from && column <= line.white_to;
      EXPECT_EQ(AttrOf(image, column, line.row), white ? White : Grey) << "column " << column;
    }
    // The blanks start right after the description, whose length differs from row to row.
    ExpectBlank(image, line.row, 8 + length, 80);
  }
  // The highlighted letters are the ones the descriptions name.
  EXPECT_EQ(CharOf(image, 23, 12), 'I');
  // Reads the white columns back as text, which guards the column numbers in the table against
  // being consistently wrong along with the colours.
  EXPECT_EQ(TextOf(image, 13, 19, 4), "help");
  EXPECT_EQ(CharOf(image, 9, 18), 'e');
}

// Blanks have colours too: the attribute must be grey although no glyph shows it.
TEST(ScreenImagesTest, UsageBlankRows) {
  const ScreenImage& image = UsageScreenImage();
  for (int row : {8, 10, 20, 21, 22, 23, 24, 25}) {
    ExpectBlank(image, row, 1, 80);
    ExpectColour(image, row, 1, 80, Grey);
  }
}

// --- The logo, the same art on all three images -------------------------------

const std::set<std::uint8_t> LogoGlyphs = {' ', '_', '/', '\\', '|', 0xB3};

// Checks properties of the art rather than each cell: its bounds, its glyphs, its shades and a
// minimum density. The drawing can change within these limits without a change here.
TEST(ScreenImagesTest, LogoIsDrawnWithinItsColumnsFromLineCharactersInThreeShades) {
  const ScreenImage& image = UsageScreenImage();
  std::set<std::uint8_t> shades;
  int solid_stems = 0;
  for (int row = 1; row <= 5; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    ExpectBlank(image, row, 1, 1);
    ExpectBlank(image, row, 36, 80);
    int glyphs = 0;
    for (int column = 2; column <= 35; ++column) {
      const std::uint8_t glyph = CharOf(image, column, row);
      EXPECT_TRUE(LogoGlyphs.count(glyph)) << "column " << column << " holds " << int{glyph};
      // Blanks are left out before their attribute is collected, so the colour of an empty cell
      // cannot add a shade to the set.
      if (glyph == ' ') continue;
      ++glyphs;
      if (glyph == 0xB3) ++solid_stems;
      shades.insert(AttrOf(image, column, row));
    }
    // Keeps a row from passing while nearly empty, as blanks are permitted glyphs.
    EXPECT_GE(glyphs, 10);
  }
  // Set equality works both ways: a missing shade fails just as an additional one does.
  EXPECT_EQ(shades, (std::set<std::uint8_t>{Grey, DarkGrey, White}));
  EXPECT_GT(solid_stems, 0);
  // The art reaches both edges of its columns.
  bool at_left = false, at_right = false;
  // The edges are collected over the five rows, so it is enough that one row reaches column 2 and
  // one, perhaps another, reaches column 35.
  for (int row = 1; row <= 5; ++row) {
    at_left |= CharOf(image, 2, row) != ' ';
    at_right |= CharOf(image, 35, row) != ' ';
  }
  EXPECT_TRUE(at_left);
  EXPECT_TRUE(at_right);
}

TEST(ScreenImagesTest, NoticeLineIsDarkGreyAndFitsTheScreenHead) {
  const ScreenImage& image = UsageScreenImage();
  ExpectBlank(image, 7, 1, 5);
  EXPECT_NE(CharOf(image, 6, 7), ' ');
  int last = 6;
  // The scan goes on to column 80 instead of stopping at the limit, so that last holds the true
  // end of the notice and a longer one fails below.
  for (int column = 6; column <= 80; ++column) {
    if (CharOf(image, column, 7) != ' ') {
      last = column;
      EXPECT_EQ(AttrOf(image, column, 7), DarkGrey) << "column " << column;
    }
  }
  // The screen head copies row 7 up to column 33.
  EXPECT_LE(last, 33);
}

TEST(ScreenImagesTest, EveryCellOfEveryImageHasABlackBackground) {
  for (const ScreenImage* image : {&UsageScreenImage(), &InfoScreenImage(), &HelpFrameImage()}) {
    // Starts at 1 and steps by 2 to visit the attribute bytes alone. The background is in the
    // upper four bits, so a value below 16 means black.
    for (std::size_t offset = 1; offset < image->size(); offset += 2) {
      EXPECT_LT((*image)[offset], 16) << "cell " << offset / 2;
    }
  }
}

// --- Information screen template ----------------------------------------------

TEST(ScreenImagesTest, InfoLogoIsTheUsageLogo22ColumnsFurtherRight) {
  // The art is compared cell by cell with a shift of 22 columns and 3 rows: usage column 2, row 1
  // lands at column 24, row 4, and column 35 lands at column 57. A change to the logo therefore
  // has to be made in both images.
  const ScreenImage& info = InfoScreenImage();
  const ScreenImage& usage = UsageScreenImage();
  for (int row = 1; row <= 5; ++row) {
    for (int column = 2; column <= 35; ++column) {
      EXPECT_EQ(CharOf(info, column + 22, row + 3), CharOf(usage, column, row))
          << "usage column " << column << ", row " << row;
      EXPECT_EQ(AttrOf(info, column + 22, row + 3), AttrOf(usage, column, row))
          << "usage column " << column << ", row " << row;
    }
    ExpectBlank(info, row + 3, 1, 23);
    ExpectBlank(info, row + 3, 58, 80);
  }
  for (int row : {1, 2, 3, 24, 25}) ExpectBlank(info, row, 1, 80);
  ExpectBlank(info, 9, 1, 28);
  // The version line follows the same shift, from column 7, row 6 to column 29, row 9.
  EXPECT_EQ(TextOf(info, 29, 9, 11), "ZOBRIX v1.0");
  ExpectColour(info, 9, 29, 39, DarkGrey);
  ExpectBlank(info, 9, 40, 80);
}

// The notice starts under the logo's left edge at column 24, so unlike the version line it does
// not follow the shift of 22 from its usage column 6.
TEST(ScreenImagesTest, InfoNoticeLineFromColumn24) {
  const ScreenImage& info = InfoScreenImage();
  ExpectBlank(info, 23, 1, 23);
  EXPECT_NE(CharOf(info, 24, 23), ' ');
  for (int column = 24; column <= 80; ++column) {
    if (CharOf(info, column, 23) != ' ') {
      EXPECT_EQ(AttrOf(info, column, 23), DarkGrey) << "column " << column;
    }
  }
}

// Rows 11 to 21 in this order.
constexpr std::string_view InfoLabels[] = {
    "Filename", "Game Name", "ROM Size",    "ROM Type", "SRAM Size", "Licensee",
    "Version",  "Header",    "Checksum C.", "Checksum", "Language",
};

TEST(ScreenImagesTest, InfoLabelsInWhiteWithTheirColonAtColumn33) {
  const ScreenImage& info = InfoScreenImage();
  // The index fixes the row, 11 + i, so the order of the label table is part of what is tested.
  for (int i = 0; i < 11; ++i) {
    const int row = 11 + i;
    const std::string_view label = InfoLabels[i];
    const int length = static_cast<int>(label.size());
    SCOPED_TRACE(std::string(label));
    ExpectBlank(info, row, 18, 20);
    EXPECT_EQ(TextOf(info, 21, row, length), label);
    ExpectColour(info, row, 21, 20 + length, White);
    // The longest label, "Checksum C.", has 11 characters and ends at column 31, which leaves one
    // blank before the colon.
    ExpectBlank(info, row, 21 + length, 32);
    EXPECT_EQ(CharOf(info, 33, row), ':');
    EXPECT_EQ(AttrOf(info, 33, row), White);
    // The values go from column 35 to the frame.
    ExpectBlank(info, row, 34, 63);
    // Columns 17 and 64 are left out of the blank ranges because the sides of the frame stand
    // there.
    ExpectBlank(info, row, 1, 16);
    ExpectBlank(info, row, 65, 80);
  }
}

// The frame spans columns 17 to 64 and rows 10 to 22. It is single-lined except near two opposite
// corners: at the top left and the bottom right the corner, three cells of the edge and one cell
// of the side are double-lined.
TEST(ScreenImagesTest, InfoFrameCharacters) {
  const ScreenImage& info = InfoScreenImage();
  EXPECT_EQ(CharOf(info, 17, 10), 0xC9);
  for (int column = 18; column <= 20; ++column) EXPECT_EQ(CharOf(info, column, 10), 0xCD);
  for (int column = 21; column <= 63; ++column) EXPECT_EQ(CharOf(info, column, 10), 0xC4);
  EXPECT_EQ(CharOf(info, 64, 10), 0xBF);

  EXPECT_EQ(CharOf(info, 17, 11), 0xBA);
  for (int row = 12; row <= 21; ++row) EXPECT_EQ(CharOf(info, 17, row), 0xB3) << "row " << row;
  for (int row = 11; row <= 20; ++row) EXPECT_EQ(CharOf(info, 64, row), 0xB3) << "row " << row;
  // Mirrors the double side cell at column 17, row 11: turned by 180 degrees about the frame's
  // centre, that cell lands here.
  EXPECT_EQ(CharOf(info, 64, 21), 0xBA);

  EXPECT_EQ(CharOf(info, 17, 22), 0xC0);
  for (int column = 18; column <= 60; ++column) EXPECT_EQ(CharOf(info, column, 22), 0xC4);
  for (int column = 61; column <= 63; ++column) EXPECT_EQ(CharOf(info, column, 22), 0xCD);
  EXPECT_EQ(CharOf(info, 64, 22), 0xBC);

  for (int row : {10, 22}) {
    ExpectBlank(info, row, 1, 16);
    ExpectBlank(info, row, 65, 80);
  }
}

// The colours fade away from the same two corners: two white cells along the edge, then four grey
// ones, then dark grey. On the sides the two rows next to the corner are grey.
TEST(ScreenImagesTest, InfoFrameIsDarkGreyLitAtTwoCorners) {
  const ScreenImage& info = InfoScreenImage();
  ExpectColour(info, 10, 17, 18, White);
  ExpectColour(info, 10, 19, 22, Grey);
  ExpectColour(info, 10, 23, 64, DarkGrey);
  for (int row = 11; row <= 21; ++row) {
    // The left side is grey in rows 11 and 12, the right side in rows 20 and 21, which keeps the
    // shading symmetric about the centre.
    EXPECT_EQ(AttrOf(info, 17, row), row <= 12 ? Grey : DarkGrey) << "left side, row " << row;
    EXPECT_EQ(AttrOf(info, 64, row), row >= 20 ? Grey : DarkGrey) << "right side, row " << row;
  }
  ExpectColour(info, 22, 17, 58, DarkGrey);
  ExpectColour(info, 22, 59, 62, Grey);
  ExpectColour(info, 22, 63, 64, White);
}

// --- Help frame ---------------------------------------------------------------

TEST(ScreenImagesTest, HelpFrameHeadIsTheUsageHead) {
  const ScreenImage& help = HelpFrameImage();
  const ScreenImage& usage = UsageScreenImage();
  // Stops at row 6, the version line. The notice in row 7 is checked in a test of its own and is
  // not compared with the usage screen's.
  for (int row = 1; row <= 6; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(CharOf(help, column, row), CharOf(usage, column, row))
          << "column " << column << ", row " << row;
      EXPECT_EQ(AttrOf(help, column, row), AttrOf(usage, column, row))
          << "column " << column << ", row " << row;
    }
  }
}

TEST(ScreenImagesTest, HelpFrameNoticeAndEmptyWhiteRows) {
  const ScreenImage& help = HelpFrameImage();
  bool notice = false;
  for (int column = 1; column <= 80; ++column) {
    if (CharOf(help, column, 7) == ' ') continue;
    notice = true;
    EXPECT_EQ(AttrOf(help, column, 7), DarkGrey) << "column " << column;
  }
  // The loop skips blanks, so an empty row 7 would pass it; this flag demands at least one visible
  // character.
  EXPECT_TRUE(notice);
  for (int row = 8; row <= 25; ++row) {
    ExpectBlank(help, row, 1, 80);
    // The empty rows carry white rather than the grey of the blank rows on the usage screen, so
    // the two backgrounds are not interchangeable.
    ExpectColour(help, row, 1, 80, White);
  }
}

}  // namespace
}  // namespace zobrix
