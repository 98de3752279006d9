// WriteAt and the image copies.
#include "shell/screen.h"

#include <gtest/gtest.h>

#include "platform/testing/test_machine.h"

namespace zobrix {
namespace {

// Writes through the screen functions to a TestMachine, then reads video memory back, either as
// raw segment bytes or as characters, text and attributes by position. Every test builds its own
// machine, so nothing carries over. Raw memory is taken as two-byte cells, glyph first and
// attribute second, which is why OffsetOf steps by 2 and cannot mistake an attribute for the
// marker. A missing marker gives the segment's size, so the offset comparison fails.
std::size_t OffsetOf(const VideoSegment& segment, std::uint8_t marker) {
  for (std::size_t i = 0; i < segment.size(); i += 2) {
    if (segment[i] == marker) return i;
  }
  return segment.size();
}

TEST(WriteAtTest, OffsetsFollowTheBiosColumnCount) {
  const struct {
    int column, row;
    std::uint8_t mode, columns;
    std::uint16_t segment;
    std::size_t offset;
  } cases[] = {
      {1, 1, 3, 80, ColourSegment, 0},  {35, 11, 3, 80, ColourSegment, 1668},
      {1, 2, 3, 40, ColourSegment, 80}, {1, 2, 7, 80, MonoSegment, 160},
      {3, 2, 7, 40, MonoSegment, 84},
  };
  // The offset is ((row - 1) * columns + column - 1) * 2: column 35, row 11 at 80 columns gives
  // (800 + 34) * 2 = 1668, and column 3, row 2 at 40 gives 84.
  for (const auto& c : cases) {
    TestMachine machine;
    machine.SetBiosData(c.mode, c.columns);
    WriteAt(machine, c.column, c.row, "\x01", 15, 2);
    const VideoSegment& segment = machine.page().Segment(c.segment);
    EXPECT_EQ(OffsetOf(segment, 0x01), c.offset) << c.column << "," << c.row;
    // Uses the expected offset, not the found one, so a missing marker cannot cause an index past
    // the segment.
    EXPECT_EQ(segment[c.offset + 1], 0x2F);
  }
}

TEST(WriteAtTest, AttributeIsForegroundPlus16TimesBackground) {
  TestMachine machine;
  WriteAt(machine, 1, 1, "a", 10, 0);
  EXPECT_EQ(machine.AttributeAt(1, 1), 0x0A);
  WriteAt(machine, 1, 1, "a", 15, 2);
  EXPECT_EQ(machine.AttributeAt(1, 1), 0x2F);
}

TEST(WriteAtTest, RunsOnWithoutClippingAndKeepsTheCursor) {
  TestMachine machine;
  machine.MoveCursor(4, 4);
  const std::string text(32, 'X');
  WriteAt(machine, 35, 11, text, 10, 0);
  EXPECT_EQ(machine.TextAt(35, 11, 32), text);  // over the frame side at column 64
  WriteAt(machine, 79, 1, "abc", 7, 0);
  EXPECT_EQ(machine.CharAt(1, 2), 'c');  // on at the start of the next row
  EXPECT_EQ(machine.CursorColumn(), 4);
  EXPECT_EQ(machine.CursorRow(), 4);
}

TEST(WriteAtTest, EmptyTextWritesNothingAndTheEndOfThePageIsRespected) {
  TestMachine machine;
  const VideoSegment before = machine.page().Segment(ColourSegment);
  WriteAt(machine, 1, 1, "", 15, 0);
  WriteAt(machine, 80, 25, "ab", 15, 0);  // the b would lie past the page
  EXPECT_EQ(machine.CharAt(80, 25), 'a');
  EXPECT_EQ(machine.page().Segment(ColourSegment).size(), before.size());
}

TEST(ScreenHeadTest, CopiesRowsOneToSixAndThirtyThreeCellsOfRowSeven) {
  TestMachine machine;
  // A filled page makes cells that the copy left alone recognisable.
  for (int row = 1; row <= 25; ++row) WriteAt(machine, 1, row, std::string(80, '#'), 7, 0);
  ShowScreenHead(machine, UsageScreenImage());
  const ScreenImage& image = UsageScreenImage();
  const VideoSegment& page = machine.page().Segment(ColourSegment);
  // 1026 bytes are (6 * 80 + 33) * 2, so column 34 of row 7 is the first cell to keep its mark.
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 1026, page.begin()));
  EXPECT_EQ(machine.CharAt(34, 7), '#');
  EXPECT_EQ(machine.TextAt(1, 8, 80), std::string(80, '#'));
  EXPECT_EQ(machine.TextAt(1, 25, 80), std::string(80, '#'));
}

TEST(CursorShapeTest, OnAndOff) {
  TestMachine machine;
  CursorOff(machine);
  EXPECT_EQ(machine.page().cursor_type(), 0x2607);
  EXPECT_FALSE(machine.page().CursorVisible());
  CursorOn(machine);
  EXPECT_EQ(machine.page().cursor_type(), 0x0506);
}

}  // namespace
}  // namespace zobrix
