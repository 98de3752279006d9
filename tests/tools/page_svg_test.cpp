// Tests of the SVG renderer of text pages: palette, glyphs, runs, cursor.
#include "page_svg.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zobrix::tools {
namespace {

using Cells = std::array<std::uint8_t, PageBytes>;

// A page of blanks, all with one attribute.
Cells BlankCells(std::uint8_t attribute = 0x07) {
  // Starts uninitialised; the loop fills it in pairs, the character at the even offset and its
  // attribute at the odd one.
  Cells cells;
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = attribute;
  }
  return cells;
}

// Column and row are 1-based: column 4 of row 5 is cell 4 * 80 + 3 = 323, byte offset 646. Nothing
// stops at the row's end, so longer text runs into the next row, and callers must keep it within
// the page.
void Put(Cells& cells, int column, int row, std::string_view text, std::uint8_t attribute) {
  std::size_t offset = (static_cast<std::size_t>(row - 1) * PageColumns + (column - 1)) * 2;
  for (const char c : text) {
    cells[offset] = static_cast<std::uint8_t>(c);
    cells[offset + 1] = attribute;
    offset += 2;
  }
}

std::string Render(const Cells& cells, SvgCursor cursor = {}) {
  return RenderCellsSvg(std::span<const std::uint8_t, PageBytes>(cells), cursor);
}

// Counts matches that do not overlap, as the search resumes behind each hit. The needle must not
// be empty, or the search would never advance.
int CountOf(std::string_view haystack, std::string_view needle) {
  int count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// Spelled exactly as the renderer writes it, attribute order and spacing included, because the
// tests look for it as a substring.
std::string Rect(int x, int y, int width, int height, std::string_view fill) {
  return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" +
         std::string(fill) + "\"/>";
}

// xs holds one x per glyph, separated by blanks, and y is the baseline, 16 below the top of the 20
// high row. The glyphs must be passed already escaped.
std::string Text(std::string_view xs, int y, std::string_view fill, std::string_view glyphs) {
  return "<text x=\"" + std::string(xs) + "\" y=\"" + std::to_string(y) + "\" fill=\"" +
         std::string(fill) + "\">" + std::string(glyphs) + "</text>";
}

struct ColourCase {
  std::uint8_t attribute;
  std::string_view background;
  std::string_view foreground;
};

// The low four bits choose the foreground and bits 4 to 6 the background. 0xCE has the top bit set
// and still gets background 4, the same red as 0x4C.
TEST(PageSvgTest, AttributesTakeTheVgaPaletteAndIgnoreTheBlinkBit) {
  const ColourCase cases[] = {
      {0x07, "#000000", "#AAAAAA"}, {0x08, "#000000", "#555555"}, {0x0A, "#000000", "#55FF55"},
      {0x0F, "#000000", "#FFFFFF"}, {0x2F, "#00AA00", "#FFFFFF"}, {0x1E, "#0000AA", "#FFFF55"},
      {0x34, "#00AAAA", "#AA0000"}, {0x56, "#AA00AA", "#AA5500"}, {0x61, "#AA5500", "#0000AA"},
      {0x7B, "#AAAAAA", "#55FFFF"}, {0x4C, "#AA0000", "#FF5555"}, {0x0D, "#000000", "#FF55FF"},
      {0x09, "#000000", "#5555FF"}, {0xCE, "#AA0000", "#FFFF55"}, {0xF0, "#AAAAAA", "#000000"},
      {0x72, "#AAAAAA", "#00AA00"}, {0x03, "#000000", "#00AAAA"}, {0x05, "#000000", "#AA00AA"},
  };
  for (const ColourCase& c : cases) {
    Cells cells = BlankCells(c.attribute);
    Put(cells, 1, 1, "X", c.attribute);
    const std::string svg = Render(cells);
    // The whole first row has one attribute, so a single rectangle of 80 cells by 10 covers it.
    EXPECT_NE(svg.find(Rect(0, 0, 800, 20, c.background)), std::string::npos) << int(c.attribute);
    EXPECT_NE(svg.find(Text("0", 16, c.foreground, "X")), std::string::npos) << int(c.attribute);
  }
}

struct GlyphCase {
  std::uint8_t byte;
  std::string_view text;  // empty: nothing drawn
};

// Byte 0, 0xFF and the space have no visible glyph and must leave no text element at all; the
// other bytes give exactly one.
TEST(PageSvgTest, BytesAreDrawnAsCodePage437GlyphsAndEscaped) {
  const GlyphCase cases[] = {
      {0xB0, "░"},     {0xB2, "▓"},      {0xC9, "╔"}, {0xDA, "┌"},   {0x01, "☺"},   {0x7F, "⌂"},
      {0x82, "é"},     {0xE1, "ß"},      {'A', "A"},  {'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"},
      {'"', "&quot;"}, {'\'', "&apos;"}, {0x00, ""},  {0xFF, ""},    {' ', ""},
  };
  for (const GlyphCase& c : cases) {
    Cells cells = BlankCells();
    // Column 3 starts at x = 2 * 10 = 20, and row 2 has its baseline at 20 + 16 = 36.
    Put(cells, 3, 2, std::string(1, static_cast<char>(c.byte)), 0x07);
    const std::string svg = Render(cells);
    if (c.text.empty()) {
      EXPECT_EQ(CountOf(svg, "<text "), 0) << int(c.byte);
    } else {
      EXPECT_NE(svg.find(Text("20", 36, "#AAAAAA", c.text)), std::string::npos) << int(c.byte);
      EXPECT_EQ(CountOf(svg, "<text "), 1) << int(c.byte);
    }
  }
}

// Blanks at either end of a run are dropped, while blanks inside it are kept whatever their
// colour, so that each glyph still pairs with its own x.
TEST(PageSvgTest, OneTextPerRunOfEqualForegroundWithEveryGlyphAtItsCell) {
  Cells cells = BlankCells();
  Put(cells, 1, 3, "AB", 0x07);
  Put(cells, 4, 3, "CD", 0x0F);  // a blank at column 3 between the colours
  Put(cells, 10, 3, "E", 0x0F);
  Put(cells, 12, 3, "F", 0x0F);  // a blank in a different colour does not break a run
  // Changes only column 11, between E and F, which already stand in the row.
  Put(cells, 11, 3, " ", 0x0A);
  const std::string svg = Render(cells);
  EXPECT_NE(svg.find(Text("0 10", 56, "#AAAAAA", "AB")), std::string::npos);
  // Columns 4 to 12 make nine x values and nine characters, the five inner blanks included.
  EXPECT_NE(svg.find(Text("30 40 50 60 70 80 90 100 110", 56, "#FFFFFF", "CD    E F")),
            std::string::npos);
  EXPECT_EQ(CountOf(svg, "<text "), 2);
}

TEST(PageSvgTest, OneRectPerRunOfEqualBackground) {
  Cells cells = BlankCells();
  // Blanks draw no glyph, but their background still counts.
  Put(cells, 4, 5, "  ", 0x2F);
  Put(cells, 80, 5, " ", 0x1F);
  const std::string svg = Render(cells);
  EXPECT_NE(svg.find(Rect(0, 80, 30, 20, "#000000")), std::string::npos);
  EXPECT_NE(svg.find(Rect(30, 80, 20, 20, "#00AA00")), std::string::npos);
  // Columns 6 to 79 are 74 cells, so 740 wide; the four widths 30, 20, 740 and 10 add up to the
  // full 800.
  EXPECT_NE(svg.find(Rect(50, 80, 740, 20, "#000000")), std::string::npos);
  EXPECT_NE(svg.find(Rect(790, 80, 10, 20, "#0000AA")), std::string::npos);
  EXPECT_EQ(CountOf(svg, "<rect "), 24 + 4);  // the other rows are one run each
}

TEST(PageSvgTest, AVisibleCursorIsAnUnderlineInTheColourOfItsCell) {
  Cells cells = BlankCells();
  Put(cells, 5, 3, "Q", 0x0A);
  const std::string svg = Render(cells, SvgCursor{true, 5, 3});
  // Column 5 starts at x 40. Row 3 starts at y 40 and the line lies 17 below that, 2 high.
  EXPECT_NE(svg.find("<g id=\"cursor\">\n" + Rect(40, 57, 10, 2, "#55FF55")), std::string::npos);

  EXPECT_EQ(Render(cells, SvgCursor{false, 5, 3}).find("cursor"), std::string::npos);
  // Each position is one step outside the 80x25 page on one side, and such a cursor is left out
  // instead of being moved onto the page.
  for (const SvgCursor off_page : {SvgCursor{true, 81, 3}, SvgCursor{true, 1, 26},
                                   SvgCursor{true, 0, 1}, SvgCursor{true, 1, 0}}) {
    EXPECT_EQ(Render(cells, off_page).find("cursor"), std::string::npos)
        << off_page.column << "," << off_page.row;
  }
}

TEST(PageSvgTest, ThePageRendersItsColourSegmentAndCursorTheSameEveryTime) {
  TextPage page;
  page.SetTextMode3();
  page.SetForeground(10);
  page.WriteConsole("Which sorting method");
  page.SetCursorType(HiddenCursorType);
  const std::string first = RenderPageSvg(page, "a <page>");
  // The same page must give the same bytes, or comparing pictures with files would fail at random.
  EXPECT_EQ(first, RenderPageSvg(page, "a <page>"));
  EXPECT_NE(first.find("<title>a &lt;page&gt;</title>"), std::string::npos);
  EXPECT_EQ(first.find("cursor"), std::string::npos);
  EXPECT_NE(first.find("fill=\"#55FF55\">Which sorting method</text>"), std::string::npos);

  page.SetCursorType(VisibleCursorType);
  const std::string with_cursor = RenderPageSvg(page);
  // The text fills 20 cells, so the cursor stands in column 21, x 200. That cell was not written
  // in green and keeps the grey of attribute 0x07.
  EXPECT_NE(with_cursor.find(Rect(200, 17, 10, 2, "#AAAAAA")), std::string::npos);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(with_cursor.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(with_cursor.substr(with_cursor.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace zobrix::tools
