// The terminal renderer's bytes, played on a strict model of a terminal.
#include "platform/screen/terminal_renderer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "platform/screen/cp437.h"
#include "support/model_terminal.h"
#include "support/terminal_screen.h"

namespace zobrix {
namespace {

using testing::BusyPage;
using testing::ExpectAnsiColours;
using testing::ExpectNoFaults;
using testing::ExpectShowsPage;
using testing::ModelTerminal;
using testing::PutText;

TEST(TerminalRendererTest, TakeoverClearsTheTerminalAndDrawsThePage) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  ModelTerminal terminal(80, 25);
  // Shell text is on the screen first, so the page can only match if the takeover removes or
  // overwrites it.
  terminal.Play("old shell output\r\n$ zobrix i game.gb\r\n");
  const TextPage page = BusyPage();
  const std::string bytes = renderer.RenderTakeover(page);
  terminal.Play(bytes);
  ExpectNoFaults(terminal);
  EXPECT_EQ(terminal.clears(), 1);
  EXPECT_EQ(bytes.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
  ExpectShowsPage(terminal, page, 80, 25);
}

TEST(TerminalRendererTest, SecondUpdateSendsOnlyTheChangedCells) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  ModelTerminal terminal(80, 25);
  TextPage page = BusyPage();
  terminal.Play(renderer.RenderTakeover(page));

  EXPECT_EQ(renderer.RenderUpdate(page), "") << "nothing changed, nothing sent";

  // The first two edits keep the cell's own attribute, so they need a move and a glyph each; the
  // third also changes the colour.
  PutText(page, 30, 12, "#", page.AttributeAt(30, 12));
  PutText(page, 40, 12, "%", page.AttributeAt(40, 12));
  PutText(page, 5, 20, "@@", 0x4E);
  const std::string bytes = renderer.RenderUpdate(page);
  terminal.Play(bytes);
  ExpectNoFaults(terminal);
  ExpectShowsPage(terminal, page, 80, 25);
  // Still the takeover's single clear: an update draws over the page without clearing the
  // terminal.
  EXPECT_EQ(terminal.clears(), 1);
  // Four glyphs, three moves and a colour change: a few dozen bytes, not a
  // row or a page.
  EXPECT_LT(bytes.size(), 50u) << bytes;
  EXPECT_NE(bytes.find('#'), std::string::npos);
  EXPECT_NE(bytes.find("@@"), std::string::npos);
}

TEST(TerminalRendererTest, CloseChangesOnOneRowMoveTheCursorCheaply) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  TextPage page;
  // Set before the takeover, so that the exact bytes expected from the update hold no cursor
  // visibility sequence.
  page.SetCursorType(HiddenCursorType);
  renderer.RenderTakeover(page);
  // Attribute 07h is already in force after the takeover of an empty page, so the expected bytes
  // hold no colour sequence either.
  PutText(page, 10, 5, "A", 0x07);
  PutText(page, 12, 5, "B", 0x07);
  PutText(page, 70, 5, "C", 0x07);
  page.MoveCursor(71, 5);
  // One absolute move, the gap of one blank written over, one short move
  // along the row, and the cursor already where the page's cursor is.
  EXPECT_EQ(renderer.RenderUpdate(page), "\x1b[5;10HA B\x1b[70GC");
}

TEST(TerminalRendererTest, RandomEditsKeepTheTerminalEqualToThePage) {
  for (const ColourMode colours : {ColourMode::TrueColour, ColourMode::Ansi16, ColourMode::None}) {
    TerminalRenderer renderer(colours, TerminalSize{80, 25});
    ModelTerminal terminal(80, 25);
    TextPage page = BusyPage();
    terminal.Play(renderer.RenderTakeover(page));
    // The fixed seed, set anew for each colour mode, gives every mode the same edits and makes a
    // failure repeatable.
    std::uint32_t state = 12345;
    // A linear congruential generator on unsigned arithmetic, which wraps at 32 bits. Its lowest
    // bits repeat after very few steps, so bits 16 to 30 are returned, a value from 0 to 32767.
    // From the seed 12345 the first value is 21468, and 21468 % 12 is 0, so the first round makes
    // one edit.
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return (state >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 200; ++round) {
      const int edits = 1 + static_cast<int>(next() % 12);
      for (int e = 0; e < edits; ++e) {
        // Character first, then attribute. A braced list is evaluated from left to right, so the
        // order of the two random values is fixed.
        const std::uint8_t cell[2] = {static_cast<std::uint8_t>(next() & 0xFF),
                                      static_cast<std::uint8_t>(next() & 0xFF)};
        // The modulus picks a cell inside the page, and the factor 2 turns it into the offset of
        // that cell's character byte. An odd offset would write across two cells.
        page.Poke(ColourSegment, (next() % (PageColumns * PageRows)) * 2, cell, 2);
      }
      // Page cursor positions count from 1, hence the 1 added to each remainder.
      page.MoveCursor(1 + static_cast<int>(next() % 80), 1 + static_cast<int>(next() % 25));
      terminal.Play(renderer.RenderUpdate(page));
      // Each round builds on the screen left by the one before, so the test stops at the first
      // fault. The message is evaluated only on failure, when front() has an element to return.
      ASSERT_TRUE(terminal.faults().empty()) << terminal.faults().front();
      ExpectShowsPage(terminal, page, 80, 25);
      // This check applies to one mode only: true colour cells hold RGB values, and cells without
      // colours hold just the reverse flag.
      if (colours == ColourMode::Ansi16) ExpectAnsiColours(terminal, page);
      ASSERT_EQ(terminal.cursor_column(), page.cursor_column());
      ASSERT_EQ(terminal.cursor_row(), page.cursor_row());
    }
  }
}

TEST(TerminalRendererTest, NoByteOfThePageReachesTheTerminalAsAControlCharacter) {
  TerminalRenderer renderer(ColourMode::TrueColour, TerminalSize{80, 25});
  ModelTerminal terminal(80, 25);
  TextPage page;
  for (int byte = 0; byte < 256; ++byte) {
    const std::uint8_t cell[2] = {static_cast<std::uint8_t>(byte), 0x1F};
    // Byte n lands in column n % 80 + 1 of row n / 80 + 1, so the 256 bytes fill three rows and 16
    // cells of the fourth.
    page.Poke(ColourSegment, static_cast<std::size_t>(byte) * 2, cell, 2);
  }
  terminal.Play(renderer.RenderTakeover(page));
  ExpectNoFaults(terminal);
  // Row 1 holds bytes 00h-4Fh; 07h (bell), 0Ah (line feed), 1Bh (Esc)
  // and 7Fh show as glyphs, 00h and FFh as blanks.
  EXPECT_EQ(terminal.At(1, 1).glyph, " ");
  EXPECT_EQ(terminal.At(8, 1).glyph, "•");
  EXPECT_EQ(terminal.At(11, 1).glyph, "◙");
  EXPECT_EQ(terminal.At(14, 1).glyph, "♪");
  EXPECT_EQ(terminal.At(28, 1).glyph, "←");
  // Row 2 starts with byte 80, so 7Fh (127) stands in column 48; row 4 starts with byte 240, so
  // FFh (255) stands in column 16.
  EXPECT_EQ(terminal.At(0x7F - 80 + 1, 2).glyph, "⌂");
  EXPECT_EQ(terminal.At(0xFF - 240 + 1, 4).glyph, " ");
  ExpectShowsPage(terminal, page, 80, 25);
}

// One attribute and how its cell must look. The low four bits of the attribute are the foreground
// and the next three the background.
struct ColourCase {
  ColourMode colours;
  std::uint8_t attribute;
  // RGB values in true colour, the colour sequence's number in 16 colours, and empty without
  // colours. The PC counts blue as 1 and red as 4, ANSI the other way round: in 1Eh, foreground Eh
  // is bright red plus green, so 90 + 3 = 93, and background 1 is blue, so 40 + 4 = 44.
  const char* foreground;
  const char* background;
  // Without colours, the rows with a background other than black expect reverse video. A bright
  // foreground alone, as in 0Fh, does not.
  bool reverse;
};

// Expected colours from the VGA palette and the ANSI colour numbers.
const ColourCase ColourCases[] = {
    {ColourMode::TrueColour, 0x1E, "255,255,85", "0,0,170", false},  // yellow on blue
    {ColourMode::TrueColour, 0x07, "170,170,170", "0,0,0", false},   // light grey on black
    {ColourMode::TrueColour, 0x4A, "85,255,85", "170,0,0", false},   // light green on red
    {ColourMode::TrueColour, 0x68, "85,85,85", "170,85,0", false},   // dark grey on brown
    {ColourMode::TrueColour, 0x7F, "255,255,255", "170,170,170", false},
    {ColourMode::Ansi16, 0x1E, "93", "44", false},
    {ColourMode::Ansi16, 0x07, "37", "40", false},
    {ColourMode::Ansi16, 0x4A, "92", "41", false},
    {ColourMode::Ansi16, 0x31, "34", "46", false},  // blue on cyan
    {ColourMode::Ansi16, 0x5C, "91", "45", false},  // light red on magenta
    {ColourMode::Ansi16, 0x08, "90", "40", false},
    {ColourMode::None, 0x1E, "", "", true},
    {ColourMode::None, 0x70, "", "", true},
    {ColourMode::None, 0x0F, "", "", false},
    {ColourMode::None, 0x07, "", "", false},
};

TEST(TerminalRendererTest, ColoursFollowTheColourMode) {
  for (const ColourCase& c : ColourCases) {
    // The colour mode is a constructor argument, so each row of the table gets a renderer and a
    // terminal of its own.
    TerminalRenderer renderer(c.colours, TerminalSize{80, 25});
    ModelTerminal terminal(80, 25);
    TextPage page;
    PutText(page, 3, 2, "X", c.attribute);
    terminal.Play(renderer.RenderTakeover(page));
    ExpectNoFaults(terminal);
    const ModelTerminal::Cell& cell = terminal.At(3, 2);
    EXPECT_EQ(cell.glyph, "X");
    EXPECT_EQ(cell.foreground, c.foreground) << "attribute " << int(c.attribute);
    EXPECT_EQ(cell.background, c.background) << "attribute " << int(c.attribute);
    EXPECT_EQ(cell.reverse, c.reverse) << "attribute " << int(c.attribute);
  }
}

TEST(TerminalRendererTest, ColourChangesOnlyWhereTheColourChanges) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  TextPage page;
  // The bytes are dropped, but the call is needed: it gives the renderer a drawn page to compare
  // with, so the update holds only the two texts. In the bytes expected below, the last sequence
  // takes the cursor back to the page's cursor at the top left.
  renderer.RenderTakeover(page);
  PutText(page, 1, 3, "abc", 0x1E);
  PutText(page, 4, 3, "de", 0x1F);
  // One full colour change, then only the foreground.
  EXPECT_EQ(renderer.RenderUpdate(page), "\x1b[3H\x1b[93;44mabc\x1b[97mde\x1b[H");
}

// The first value can ask for true colour, and 16 colours are the default. A second value that is
// not empty turns colours off whatever the first says; an empty one counts as unset.
TEST(TerminalRendererTest, ColourModeComesFromTheEnvironment) {
  EXPECT_EQ(ChooseColourMode("truecolor", nullptr), ColourMode::TrueColour);
  EXPECT_EQ(ChooseColourMode("24bit", nullptr), ColourMode::TrueColour);
  EXPECT_EQ(ChooseColourMode(nullptr, nullptr), ColourMode::Ansi16);
  EXPECT_EQ(ChooseColourMode("yes", ""), ColourMode::Ansi16);
  EXPECT_EQ(ChooseColourMode("truecolor", "1"), ColourMode::None);
  EXPECT_EQ(ChooseColourMode(nullptr, "anything"), ColourMode::None);
}

TEST(TerminalRendererTest, SmallTerminalShowsTheTopLeftPartUnwrapped) {
  const TerminalSize small{40, 10};
  TerminalRenderer renderer(ColourMode::Ansi16, small);
  ModelTerminal terminal(40, 10);
  TextPage page = BusyPage();
  // Outside the 40 by 10 terminal in both directions, so both coordinates have to be limited when
  // the cursor is placed.
  page.MoveCursor(60, 20);
  terminal.Play(renderer.RenderTakeover(page));
  ExpectNoFaults(terminal);
  ExpectShowsPage(terminal, page, 40, 10);
  EXPECT_TRUE(terminal.line_wrap()) << "line wrap is back on after the draw";
  // The cursor stays inside the terminal.
  EXPECT_EQ(terminal.cursor_column(), 40);
  EXPECT_EQ(terminal.cursor_row(), 10);

  // Changes outside the visible part send nothing.
  PutText(page, 41, 5, "zzzz", 0x07);
  // Column 41 and row 11 are the nearest cells outside the visible part, so a limit that is off by
  // one would send something.
  PutText(page, 1, 11, "zzzz", 0x07);
  // The page's cursor is still at 60, 20 and is limited to the same place as before, so no cursor
  // move is sent either.
  EXPECT_EQ(renderer.RenderUpdate(page), "");

  // A change in the last column of the last row neither wraps nor scrolls.
  PutText(page, 40, 10, "!", 0x07);
  terminal.Play(renderer.RenderUpdate(page));
  ExpectNoFaults(terminal);
  EXPECT_EQ(terminal.At(40, 10).glyph, "!");
}

TEST(TerminalRendererTest, FullSizeTerminalTakesTheLastColumnWithoutWrapping) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  ModelTerminal terminal(80, 25);
  const TextPage page = BusyPage();
  terminal.Play(renderer.RenderTakeover(page));
  ExpectNoFaults(terminal);
  ExpectShowsPage(terminal, page, 80, 25);
  EXPECT_TRUE(terminal.line_wrap());
}

TEST(TerminalRendererTest, ResizeRedrawsEverything) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{40, 10});
  TextPage page = BusyPage();
  // Leaves the renderer with a record of a 40 by 10 screen, which the resize must make void.
  renderer.RenderTakeover(page);
  renderer.Resize(TerminalSize{100, 30});
  // Stands for the terminal after the resize. The takeover was not played on it, so the page can
  // only appear if the update sends all of it, although the page itself has not changed.
  ModelTerminal terminal(100, 30);
  terminal.Play("reflowed rubbish");
  terminal.Play(renderer.RenderUpdate(page));
  ExpectNoFaults(terminal);
  EXPECT_EQ(terminal.clears(), 1);
  ExpectShowsPage(terminal, page, 80, 25);
  // The terminal is wider than the page; column 81 is the first one beside it and stays blank.
  EXPECT_EQ(terminal.At(81, 1).glyph, " ");
}

TEST(TerminalRendererTest, FinishPlacesTheCursorWhereThePageHasItAndResetsColours) {
  struct FinishCase {
    std::uint16_t cursor_type;
    bool visible;
  };
  for (const FinishCase c :
       {FinishCase{VisibleCursorType, true}, FinishCase{HiddenCursorType, false}}) {
    TerminalRenderer renderer(ColourMode::TrueColour, TerminalSize{80, 30});
    ModelTerminal terminal(80, 30);
    TextPage page = BusyPage();
    terminal.Play(renderer.RenderTakeover(page));
    // No update follows this edit, so the finish itself has to send what is still pending.
    PutText(page, 1, 24, "last words", 0x4F);
    page.MoveCursor(1, 24);
    page.SetCursorType(c.cursor_type);
    const std::string bytes = renderer.RenderFinish(page);
    terminal.Play(bytes);
    ExpectNoFaults(terminal);
    ExpectShowsPage(terminal, page, 80, 25);
    // Drawing the text leaves the cursor in column 11, so column 1 shows that the cursor is placed
    // after the last glyph.
    EXPECT_EQ(terminal.cursor_column(), 1);
    EXPECT_EQ(terminal.cursor_row(), 24);
    EXPECT_EQ(terminal.cursor_visible(), c.visible);
    EXPECT_TRUE(terminal.colours_reset());
    EXPECT_EQ(terminal.clears(), 1) << "the last screen stays standing";
  }
}

TEST(TerminalRendererTest, FinishWithNothingChangedStillPlacesCursorAndResetsColours) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  TextPage page = BusyPage();
  page.MoveCursor(1, 14);
  renderer.RenderTakeover(page);
  // Row 14 with the column left out, which means column 1, then the colour reset.
  EXPECT_EQ(renderer.RenderFinish(page), "\x1b[14H\x1b[0m");
}

// The row's glyphs on a replayed terminal, trailing blanks removed.
std::string ScreenRow(const testing::TerminalScreen& screen, int columns, int row) {
  std::string text;
  for (int column = 1; column <= columns; ++column) text += screen.Glyph(column, row);
  // For a row of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // result is an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A page cursor below the terminal's last row (the shell's prompt would
// overwrite the last row shown) ends with a line feed at the bottom.
TEST(TerminalRendererTest, FinishBelowTheLastRowEndsWithALineFeedAtTheBottom) {
  const TerminalSize small{60, 20};
  TerminalRenderer renderer(ColourMode::Ansi16, small);
  testing::TerminalScreen screen(60, 20);
  TextPage page;
  PutText(page, 1, 20, "Checksum row", 0x07);
  PutText(page, 1, 21, "hidden row", 0x07);
  // Row 23 of the page does not exist on a terminal of 20 rows, so the finish cannot simply place
  // the cursor there.
  page.MoveCursor(1, 23);
  screen.Feed(renderer.RenderTakeover(page));
  screen.Feed(renderer.RenderFinish(page));
  EXPECT_EQ(screen.problem(), "");
  // The one line feed moves the text of row 20 up to row 19 and leaves an empty bottom row for the
  // prompt.
  EXPECT_EQ(screen.scrolls(), 1);
  EXPECT_EQ(ScreenRow(screen, 60, 19), "Checksum row") << "the last row shown stays whole";
  EXPECT_EQ(ScreenRow(screen, 60, 20), "");
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 20);
}

TEST(TerminalRendererTest, FinishInsideTheTerminalAddsNoLineFeed) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{60, 20});
  TextPage page;
  PutText(page, 1, 5, "text", 0x07);
  // Row 20 is the terminal's last row and still inside it: the limit at which no line feed may be
  // sent.
  page.MoveCursor(3, 20);
  renderer.RenderTakeover(page);
  const std::string bytes = renderer.RenderFinish(page);
  EXPECT_EQ(bytes.find('\n'), std::string::npos) << bytes;
}

// Where a report line goes: the start of the line below the last row
// that shows anything, whatever the page's cursor was.
struct ReportPlaceCase {
  const char* name;
  TerminalSize size;
  int last_text_row;       // text in rows 1 to this
  int coloured_blank_row;  // a row of blanks on a blue background, or 0
  int page_cursor_row;
  int report_row;  // where the report must start
  // 1 when the text reaches the terminal's last row and a line has to be freed for the report,
  // otherwise 0.
  int scrolls;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case's name instead
  // of its raw bytes.
  friend void PrintTo(const ReportPlaceCase& c, std::ostream* out) { *out << c.name; }
};

class ReportPlaceTest : public ::testing::TestWithParam<ReportPlaceCase> {};

TEST_P(ReportPlaceTest, ReportLineStandsBelowTheLastShownRowWithTheCursorVisible) {
  const ReportPlaceCase& c = GetParam();
  TerminalRenderer renderer(ColourMode::TrueColour, c.size);
  testing::TerminalScreen screen(c.size.columns, c.size.rows);
  TextPage page;
  for (int row = 1; row <= c.last_text_row; ++row) PutText(page, 2, row, "| frame |", 0x1E);
  // These cells hold only spaces, but their blue background is visible, so the row counts as
  // shown.
  if (c.coloured_blank_row > 0) PutText(page, 1, c.coloured_blank_row, "          ", 0x17);
  page.MoveCursor(5, c.page_cursor_row);
  // Hidden here so that the visible cursor checked below can only come from the step that leaves
  // for the report.
  page.SetCursorType(HiddenCursorType);
  screen.Feed(renderer.RenderTakeover(page));
  screen.Feed(renderer.RenderFinish(page));
  // Comes after the finish, which has already placed the cursor by the page. This step moves it to
  // the report's line.
  screen.Feed(renderer.RenderLeaveForReport(page));
  EXPECT_EQ(screen.problem(), "");
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_TRUE(screen.colours_reset());
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), c.report_row);
  // The total over all three steps. With the page cursor below a short terminal the finish already
  // feeds one line, so leaving must not feed a second; with a full page and the cursor inside,
  // leaving feeds the only one.
  EXPECT_EQ(screen.scrolls(), c.scrolls);
  EXPECT_EQ(ScreenRow(screen, c.size.columns, c.report_row), "");
}

// Text to row 10 puts the report in row 11 wherever the cursor is, and coloured blanks in row 12
// put it in row 13. Where text reaches the terminal's last row, the report takes that row after
// one scroll: 25 of 25, or 20 of 20 with two text rows cut off.
INSTANTIATE_TEST_SUITE_P(
    TerminalDisplay, ReportPlaceTest,
    ::testing::Values(ReportPlaceCase{"CursorInsideTheFrame", {80, 25}, 10, 0, 4, 11, 0},
                      ReportPlaceCase{"CursorFarBelow", {80, 25}, 10, 0, 24, 11, 0},
                      ReportPlaceCase{"ColouredBlanksCount", {80, 25}, 10, 12, 4, 13, 0},
                      ReportPlaceCase{"PageToTheLastRow", {80, 25}, 25, 0, 12, 25, 1},
                      ReportPlaceCase{"ShortTerminal", {60, 20}, 22, 0, 23, 20, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// After a stop the shell's text stands where the page was: the next
// render draws all of it again, with the cursor's visibility.
TEST(TerminalRendererTest, ForgottenTerminalGetsTheWholePageAgain) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  TextPage page = BusyPage();
  page.SetCursorType(HiddenCursorType);
  renderer.RenderTakeover(page);
  // Shows that the renderer takes the page as fully drawn, so the redraw below comes from
  // forgetting the terminal and not from a change to the page.
  EXPECT_EQ(renderer.RenderUpdate(page), "");
  renderer.ForgetTerminal();
  ModelTerminal terminal(80, 25);
  terminal.Play("shell text\r\n$ fg\r\n");
  terminal.Play(renderer.RenderUpdate(page));
  ExpectNoFaults(terminal);
  ExpectShowsPage(terminal, page, 80, 25);
  // This terminal has not seen the takeover, so the cursor is hidden only if the update sends its
  // visibility again.
  EXPECT_FALSE(terminal.cursor_visible());
  EXPECT_EQ(terminal.clears(), 1);
}

TEST(TerminalRendererTest, TerminalThatCannotPlaceTheCursorIsTreatedLikeAPipe) {
  struct TermCase {
    const char* term;
    bool places_cursor;
  };
  // An unset or empty terminal type counts as unable to place the cursor, just like "dumb"; the
  // other names tried here count as able.
  for (const TermCase c :
       {TermCase{nullptr, false}, TermCase{"", false}, TermCase{"dumb", false},
        TermCase{"xterm-256color", true}, TermCase{"linux", true}, TermCase{"vt100", true}}) {
    EXPECT_EQ(TerminalPlacesCursor(c.term), c.places_cursor) << (c.term ? c.term : "(unset)");
  }
}

}  // namespace
}  // namespace zobrix
