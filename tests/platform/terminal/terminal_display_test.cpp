// The terminal renderer's bytes, played on a strict model of a terminal.
#include "platform/terminal/terminal_display.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/terminal_screen.h"

namespace zobrix {
namespace {

// A VT-style terminal that understands exactly the sequences a careful
// renderer needs and reports everything else as a fault: unknown
// sequences, control bytes, a glyph that would wrap, a line feed that
// would scroll.
class ModelTerminal {
 public:
  // One position on the screen. The colours are copied in when the glyph is written, so a later
  // colour change leaves cells already drawn as they were.
  struct Cell {
    std::string glyph = " ";
    std::string foreground;  // SGR parameters in force, "" for the default
    std::string background;
    bool reverse = false;
  };

  ModelTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

  // Cursor, colours and modes carry over from one call to the next, so a test can play a takeover
  // and then its updates in order. An escape sequence or glyph must not be split between two
  // calls, because a cut one counts as a fault.
  void Play(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        i = PlayEscape(bytes, i);
      } else if (byte == '\r') {
        column_ = 0;
        pending_wrap_ = false;
        ++i;
      } else if (byte == '\n') {
        // The fault is recorded and the row stays on the last one; the cells are not moved up, so
        // later checks still see the rows where they were drawn.
        if (row_ == rows_ - 1) Fault("line feed scrolls");
        row_ = std::min(row_ + 1, rows_ - 1);
        pending_wrap_ = false;
        ++i;
      } else if (byte == '\b') {
        if (pending_wrap_) Fault("backspace after the last column");
        column_ = std::max(column_ - 1, 0);
        ++i;
      } else if (byte < 0x20 || byte == 0x7F) {
        Fault("control byte " + std::to_string(byte));
        ++i;
      } else {
        i = PlayGlyph(bytes, i);
      }
    }
  }

  // Columns and rows count from 1, as on the page, while the cells lie row by row from 0. On 80
  // columns, column 3 of row 2 is cell 1 * 80 + 2 = 82. The position must lie inside the terminal.
  const Cell& At(int column, int row) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  int cursor_column() const { return column_ + 1; }
  int cursor_row() const { return row_ + 1; }
  bool cursor_visible() const { return cursor_visible_; }
  bool line_wrap() const { return line_wrap_; }
  bool colours_reset() const { return foreground_.empty() && background_.empty() && !reverse_; }
  int clears() const { return clears_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  // Faults are collected and play goes on, so one run can show several of them; a test has to look
  // at the list afterwards.
  void Fault(const std::string& what) { faults_.push_back(what); }

  std::size_t PlayGlyph(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte tells how many bytes the glyph takes: "A" is one byte, while "☺" starts with
    // 0xE2 and takes three. The whole glyph goes into one cell.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > bytes.size()) {
      Fault("cut UTF-8");
      return bytes.size();
    }
    if (pending_wrap_) Fault("glyph wraps to the next row");
    Cell& cell = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
    cell.glyph = std::string(bytes.substr(i, length));
    cell.foreground = foreground_;
    cell.background = background_;
    cell.reverse = reverse_;
    if (column_ == columns_ - 1) {
      // Some terminals wrap at once here; a renderer must switch line wrap
      // off before it writes the last column.
      if (line_wrap_) Fault("glyph in the last column with line wrap on");
      // The cursor stays on the last column. With line wrap on, the next glyph would go to the
      // next row, which is remembered here; with it off, the next glyph overwrites the same cell.
      pending_wrap_ = line_wrap_;
    } else {
      ++column_;
    }
    return i + length;
  }

  // Returns the index of the first byte after the sequence. If no '[' follows the escape, just the
  // escape byte is skipped and what comes after it is played as ordinary text.
  std::size_t PlayEscape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      Fault("escape that is no CSI");
      return i + 1;
    }
    std::size_t j = i + 2;
    std::string parameters;
    // Digits, semicolons and question marks are parameters and the first other byte ends the
    // sequence: "\x1b[5;10H" gives "5;10" and 'H'.
    while (j < bytes.size() &&
           ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?')) {
      parameters.push_back(bytes[j++]);
    }
    if (j >= bytes.size()) {
      Fault("cut sequence");
      return j;
    }
    PlayCsi(parameters, bytes[j]);
    return j + 1;
  }

  // Splits at the semicolons and reads a missing number as 0, so ";3" gives 0 and 3. An empty
  // string gives an empty list, which lets the callers apply their own default.
  static std::vector<int> Numbers(const std::string& parameters) {
    std::vector<int> numbers;
    if (parameters.empty()) return numbers;
    int current = 0;
    bool any = false;
    for (char c : parameters) {
      if (c == ';') {
        numbers.push_back(any ? current : 0);
        current = 0;
        any = false;
      } else {
        current = current * 10 + (c - '0');
        any = true;
      }
    }
    numbers.push_back(any ? current : 0);
    return numbers;
  }

  void PlayCsi(const std::string& parameters, char final_byte) {
    if (!parameters.empty() && parameters[0] == '?') {
      const std::string mode = parameters.substr(1);
      if (mode == "25" && final_byte == 'h') {
        cursor_visible_ = true;
      } else if (mode == "25" && final_byte == 'l') {
        cursor_visible_ = false;
      } else if (mode == "7" && final_byte == 'h') {
        line_wrap_ = true;
      } else if (mode == "7" && final_byte == 'l') {
        line_wrap_ = false;
        // Without line wrap no glyph may move on to the next row, so a wrap still waiting is
        // dropped too.
        pending_wrap_ = false;
      } else {
        Fault("private mode " + parameters + final_byte);
      }
      return;
    }
    const std::vector<int> n = Numbers(parameters);
    // A missing number or a 0 counts as 1, as terminals take it. "\x1b[H" therefore goes to row 1,
    // column 1, and "\x1b[14H" to row 14, column 1.
    auto count = [&](std::size_t index) { return index < n.size() && n[index] > 0 ? n[index] : 1; };
    switch (final_byte) {
      case 'H':
        row_ = std::clamp(count(0), 1, rows_) - 1;
        column_ = std::clamp(count(1), 1, columns_) - 1;
        if (n.size() > 2) Fault("CUP with three numbers");
        break;
      case 'G':
        column_ = std::clamp(count(0), 1, columns_) - 1;
        break;
      case 'A':
        row_ = std::max(row_ - count(0), 0);
        break;
      case 'B':
        row_ = std::min(row_ + count(0), rows_ - 1);
        break;
      case 'C':
        column_ = std::min(column_ + count(0), columns_ - 1);
        break;
      case 'D':
        column_ = std::max(column_ - count(0), 0);
        break;
      case 'J':
        if (parameters != "2") Fault("partial clear");
        // Clearing fills the cells with the background in force, as many terminals do, and leaves
        // the cursor where it is. A renderer that clears before it resets the colours would leave
        // coloured blanks behind.
        for (Cell& cell : cells_) cell = Cell{" ", "", background_, false};
        ++clears_;
        break;
      case 'm':
        PlaySgr(parameters);
        break;
      default:
        Fault(std::string("sequence ") + final_byte);
        return;
    }
    pending_wrap_ = false;
  }

  void PlaySgr(const std::string& parameters) {
    std::vector<int> n = Numbers(parameters);
    // "\x1b[m" without numbers means the same as "\x1b[0m", a full reset.
    if (n.empty()) n.push_back(0);
    for (std::size_t k = 0; k < n.size(); ++k) {
      const int p = n[k];
      if (p == 0) {
        foreground_.clear();
        background_.clear();
        reverse_ = false;
      } else if (p == 7) {
        reverse_ = true;
      } else if (p == 27) {
        reverse_ = false;
      } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
        foreground_ = std::to_string(p);
      } else if (p >= 40 && p <= 47) {
        background_ = std::to_string(p);
      } else if ((p == 38 || p == 48) && k + 4 < n.size() && n[k + 1] == 2) {
        const std::string rgb = std::to_string(n[k + 2]) + "," + std::to_string(n[k + 3]) + "," +
                                std::to_string(n[k + 4]);
        (p == 38 ? foreground_ : background_) = rgb;
        k += 4;
      } else {
        Fault("SGR " + std::to_string(p));
      }
    }
  }

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  int column_ = 0;
  int row_ = 0;
  // Set after a glyph filled the last column with line wrap on. The column number cannot show this
  // state, since the cursor still reports the last column.
  bool pending_wrap_ = false;
  // On at the start, as a terminal normally is, so the renderer must switch it off itself before
  // it draws the last column.
  bool line_wrap_ = true;
  bool cursor_visible_ = true;
  std::string foreground_;
  std::string background_;
  bool reverse_ = false;
  int clears_ = 0;
  std::vector<std::string> faults_;
};

// Writes cells straight into the colour page, past the console, so the colours come from the
// argument. A cell is the character byte and then the attribute: column 30 of row 12 starts at (11
// * 80 + 29) * 2 = 1818. Text that passes column 80 runs on into the next row.
void PutText(TextPage& page, int column, int row, std::string_view text, std::uint8_t attribute) {
  for (char c : text) {
    const std::uint8_t cell[2] = {static_cast<std::uint8_t>(c), attribute};
    page.Poke(ColourSegment, static_cast<std::size_t>(((row - 1) * PageColumns + column - 1) * 2),
              cell, 2);
    ++column;
  }
}

// A page with something different in every row, in a few colours.
TextPage BusyPage() {
  TextPage page;
  for (int row = 1; row <= PageRows; ++row) {
    std::string text;
    for (int column = 1; column <= PageColumns; ++column) {
      // Each row starts 7 letters after the one above: row 1 begins with 'I' and row 2 with 'P'.
      // No two of the 25 rows are alike, so a row drawn in the wrong place is noticed.
      text.push_back(static_cast<char>('A' + (row * 7 + column) % 26));
    }
    // The background follows the row number modulo 3: row 1 gets 0x17, row 2 gets 0x27 and row 3
    // gets 0x07.
    PutText(page, 1, row, text, static_cast<std::uint8_t>(0x07 + (row % 3) * 0x10));
  }
  return page;
}

// Checks that the terminal shows the page's top-left part glyph for glyph.
void ExpectShowsPage(const ModelTerminal& terminal, const TextPage& page, int columns, int rows) {
  for (int row = 1; row <= std::min(rows, PageRows); ++row) {
    for (int column = 1; column <= std::min(columns, PageColumns); ++column) {
      // A failed ASSERT leaves this helper after the first wrong cell, but the calling test runs
      // on. Colours are not compared here.
      ASSERT_EQ(terminal.At(column, row).glyph, Cp437Glyph(page.CharAt(column, row)))
          << "column " << column << ", row " << row;
    }
  }
}

// The ANSI colours a cell of this attribute must show in, from the PC's
// colour numbers (blue, green, red bits) and ANSI's (red, green, blue).
void ExpectAnsiColours(const ModelTerminal& terminal, const TextPage& page) {
  constexpr int AnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int row = 1; row <= PageRows; ++row) {
    for (int column = 1; column <= PageColumns; ++column) {
      const int foreground = page.AttributeAt(column, row) & 0x0F;
      // The top bit is masked off, so 0x9E expects the same colours as 0x1E: foreground 14 gives
      // 90 + 3 = 93 and background 1 gives 40 + 4 = 44.
      const int background = (page.AttributeAt(column, row) >> 4) & 0x07;
      const std::string expected_foreground =
          std::to_string(foreground < 8 ? 30 + AnsiOf[foreground] : 90 + AnsiOf[foreground - 8]);
      ASSERT_EQ(terminal.At(column, row).foreground, expected_foreground)
          << "column " << column << ", row " << row;
      ASSERT_EQ(terminal.At(column, row).background, std::to_string(40 + AnsiOf[background]))
          << "column " << column << ", row " << row;
    }
  }
}

void ExpectNoFaults(const ModelTerminal& terminal) {
  for (const std::string& fault : terminal.faults()) ADD_FAILURE() << fault;
}

TEST(TerminalDisplayTest, TakeoverClearsTheTerminalAndDrawsThePage) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  ModelTerminal terminal(80, 25);
  // Leaves foreign text on the screen and the cursor away from the top left, so the takeover
  // cannot pass by relying on an empty terminal.
  terminal.Play("old shell output\r\n$ zobrix i game.gb\r\n");
  const TextPage page = BusyPage();
  const std::string bytes = renderer.RenderTakeover(page);
  terminal.Play(bytes);
  ExpectNoFaults(terminal);
  EXPECT_EQ(terminal.clears(), 1);
  // Leaving the alternate screen brings the old contents back, which would take the last page away
  // from the user at exit.
  EXPECT_EQ(bytes.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
  ExpectShowsPage(terminal, page, 80, 25);
}

TEST(TerminalDisplayTest, SecondUpdateSendsOnlyTheChangedCells) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  ModelTerminal terminal(80, 25);
  TextPage page = BusyPage();
  terminal.Play(renderer.RenderTakeover(page));

  EXPECT_EQ(renderer.RenderUpdate(page), "") << "nothing changed, nothing sent";

  // The attribute stays as it was, so just the glyph differs. '#', '%' and '@' do not occur among
  // the letters of BusyPage, which makes each of these edits a real change.
  PutText(page, 30, 12, "#", page.AttributeAt(30, 12));
  PutText(page, 40, 12, "%", page.AttributeAt(40, 12));
  PutText(page, 5, 20, "@@", 0x4E);
  const std::string bytes = renderer.RenderUpdate(page);
  terminal.Play(bytes);
  ExpectNoFaults(terminal);
  ExpectShowsPage(terminal, page, 80, 25);
  EXPECT_EQ(terminal.clears(), 1);
  // Four glyphs, three moves and a colour change: a few dozen bytes, not a
  // row or a page.
  EXPECT_LT(bytes.size(), 50u) << bytes;
  EXPECT_NE(bytes.find('#'), std::string::npos);
  EXPECT_NE(bytes.find("@@"), std::string::npos);
}

TEST(TerminalDisplayTest, CloseChangesOnOneRowMoveTheCursorCheaply) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  TextPage page;
  page.SetCursorType(HiddenCursorType);
  // The bytes are dropped on purpose: the call makes the renderer remember a blank page as shown,
  // and the update below is the difference from that.
  renderer.RenderTakeover(page);
  PutText(page, 10, 5, "A", 0x07);
  // After the A the cursor stands in column 11. One blank reaches column 12 in a single byte,
  // where "\x1b[12G" would take five.
  PutText(page, 12, 5, "B", 0x07);
  PutText(page, 70, 5, "C", 0x07);
  page.MoveCursor(71, 5);
  // One absolute move, the gap of one blank written over, one short move
  // along the row, and the cursor already where the page's cursor is.
  EXPECT_EQ(renderer.RenderUpdate(page), "\x1b[5;10HA B\x1b[70GC");
}

TEST(TerminalDisplayTest, RandomEditsKeepTheTerminalEqualToThePage) {
  for (const ColourMode colours : {ColourMode::TrueColour, ColourMode::Ansi16, ColourMode::None}) {
    TerminalRenderer renderer(colours, TerminalSize{80, 25});
    ModelTerminal terminal(80, 25);
    TextPage page = BusyPage();
    terminal.Play(renderer.RenderTakeover(page));
    // A fixed start value makes the edits the same in every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      // The multiplication wraps at 32 bits, as unsigned arithmetic may. The upper bits are used
      // because the low bits of such a generator repeat after a few steps.
      return (state >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 200; ++round) {
      const int edits = 1 + static_cast<int>(next() % 12);
      for (int e = 0; e < edits; ++e) {
        const std::uint8_t cell[2] = {static_cast<std::uint8_t>(next() & 0xFF),
                                      static_cast<std::uint8_t>(next() & 0xFF)};
        // Picks one of the 2000 cells; doubling the number keeps the write on a character byte
        // with its attribute after it. The character can be any byte, control codes included.
        page.Poke(ColourSegment, (next() % (PageColumns * PageRows)) * 2, cell, 2);
      }
      page.MoveCursor(1 + static_cast<int>(next() % 80), 1 + static_cast<int>(next() % 25));
      terminal.Play(renderer.RenderUpdate(page));
      // The message is built only when the check fails, so front() is not called on an empty list.
      ASSERT_TRUE(terminal.faults().empty()) << terminal.faults().front();
      // The same terminal is carried through 200 rounds, so a cell the renderer wrongly believes
      // to be up to date shows up in the round that changed it.
      ExpectShowsPage(terminal, page, 80, 25);
      if (colours == ColourMode::Ansi16) ExpectAnsiColours(terminal, page);
      ASSERT_EQ(terminal.cursor_column(), page.cursor_column());
      ASSERT_EQ(terminal.cursor_row(), page.cursor_row());
    }
  }
}

TEST(TerminalDisplayTest, NoByteOfThePageReachesTheTerminalAsAControlCharacter) {
  TerminalRenderer renderer(ColourMode::TrueColour, TerminalSize{80, 25});
  ModelTerminal terminal(80, 25);
  TextPage page;
  for (int byte = 0; byte < 256; ++byte) {
    const std::uint8_t cell[2] = {static_cast<std::uint8_t>(byte), 0x1F};
    // Byte b lands in column b % 80 + 1 of row b / 80 + 1: 7Fh is 127 and stands in row 2, column
    // 48, while FFh is 255 and stands in row 4, column 16.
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
  EXPECT_EQ(terminal.At(0x7F - 80 + 1, 2).glyph, "⌂");
  EXPECT_EQ(terminal.At(0xFF - 240 + 1, 4).glyph, " ");
  ExpectShowsPage(terminal, page, 80, 25);
}

// The colours are written the way ModelTerminal records them: "red,green,blue" for true colour,
// the SGR number for 16 colours, and empty where no colour may be sent.
struct ColourCase {
  ColourMode colours;
  std::uint8_t attribute;
  const char* foreground;
  const char* background;
  // Without colours, reverse stands for a background other than black: 0x1E and 0x70 expect it,
  // 0x0F and 0x07 do not. A bright foreground alone is not enough.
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

TEST(TerminalDisplayTest, ColoursFollowTheColourMode) {
  for (const ColourCase& c : ColourCases) {
    TerminalRenderer renderer(c.colours, TerminalSize{80, 25});
    ModelTerminal terminal(80, 25);
    TextPage page;
    PutText(page, 3, 2, "X", c.attribute);
    terminal.Play(renderer.RenderTakeover(page));
    ExpectNoFaults(terminal);
    const ModelTerminal::Cell& cell = terminal.At(3, 2);
    EXPECT_EQ(cell.glyph, "X");
    // The attribute is turned into an int for the message, since a uint8_t would be printed as a
    // character.
    EXPECT_EQ(cell.foreground, c.foreground) << "attribute " << int(c.attribute);
    EXPECT_EQ(cell.background, c.background) << "attribute " << int(c.attribute);
    EXPECT_EQ(cell.reverse, c.reverse) << "attribute " << int(c.attribute);
  }
}

TEST(TerminalDisplayTest, ColourChangesOnlyWhereTheColourChanges) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  TextPage page;
  renderer.RenderTakeover(page);
  PutText(page, 1, 3, "abc", 0x1E);
  // 0x1F keeps the blue background of 0x1E, so 97 alone has to be sent. The last move takes the
  // cursor from behind the "e" back to the page's cursor at the top left.
  PutText(page, 4, 3, "de", 0x1F);
  // One full colour change, then only the foreground.
  EXPECT_EQ(renderer.RenderUpdate(page), "\x1b[3H\x1b[93;44mabc\x1b[97mde\x1b[H");
}

// The second value wins when it holds any text, even over "truecolor"; an empty one counts as not
// set. Of the first, "truecolor" and "24bit" select true colour, and an unknown word such as "yes"
// falls back to 16 colours.
TEST(TerminalDisplayTest, ColourModeComesFromTheEnvironment) {
  EXPECT_EQ(ChooseColourMode("truecolor", nullptr), ColourMode::TrueColour);
  EXPECT_EQ(ChooseColourMode("24bit", nullptr), ColourMode::TrueColour);
  EXPECT_EQ(ChooseColourMode(nullptr, nullptr), ColourMode::Ansi16);
  EXPECT_EQ(ChooseColourMode("yes", ""), ColourMode::Ansi16);
  EXPECT_EQ(ChooseColourMode("truecolor", "1"), ColourMode::None);
  EXPECT_EQ(ChooseColourMode(nullptr, "anything"), ColourMode::None);
}

TEST(TerminalDisplayTest, SmallTerminalShowsTheTopLeftPartUnwrapped) {
  const TerminalSize small{40, 10};
  TerminalRenderer renderer(ColourMode::Ansi16, small);
  ModelTerminal terminal(40, 10);
  TextPage page = BusyPage();
  // Column 60 and row 20 both lie outside the 40 by 10 terminal, so the cursor has to be held at
  // its bottom right corner.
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
  PutText(page, 1, 11, "zzzz", 0x07);
  EXPECT_EQ(renderer.RenderUpdate(page), "");

  // A change in the last column of the last row neither wraps nor scrolls.
  PutText(page, 40, 10, "!", 0x07);
  terminal.Play(renderer.RenderUpdate(page));
  ExpectNoFaults(terminal);
  EXPECT_EQ(terminal.At(40, 10).glyph, "!");
}

TEST(TerminalDisplayTest, FullSizeTerminalTakesTheLastColumnWithoutWrapping) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  ModelTerminal terminal(80, 25);
  const TextPage page = BusyPage();
  // The page is exactly as wide as the terminal, so column 80 gets written. The model reports a
  // fault if line wrap is on at that moment, yet it must be on again at the end.
  terminal.Play(renderer.RenderTakeover(page));
  ExpectNoFaults(terminal);
  ExpectShowsPage(terminal, page, 80, 25);
  EXPECT_TRUE(terminal.line_wrap());
}

TEST(TerminalDisplayTest, ResizeRedrawsEverything) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{40, 10});
  TextPage page = BusyPage();
  renderer.RenderTakeover(page);
  // A terminal may rearrange its text when its size changes, so what the renderer remembers about
  // it no longer holds. The next update has to clear and draw in full, although the page is the
  // same.
  renderer.Resize(TerminalSize{100, 30});
  ModelTerminal terminal(100, 30);
  terminal.Play("reflowed rubbish");
  terminal.Play(renderer.RenderUpdate(page));
  ExpectNoFaults(terminal);
  EXPECT_EQ(terminal.clears(), 1);
  ExpectShowsPage(terminal, page, 80, 25);
  EXPECT_EQ(terminal.At(81, 1).glyph, " ");
}

TEST(TerminalDisplayTest, FinishPlacesTheCursorWhereThePageHasItAndResetsColours) {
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
    PutText(page, 1, 24, "last words", 0x4F);
    page.MoveCursor(1, 24);
    page.SetCursorType(c.cursor_type);
    // No update comes between the edits and this call, so the finish itself must draw "last words"
    // as well as place the cursor.
    const std::string bytes = renderer.RenderFinish(page);
    terminal.Play(bytes);
    ExpectNoFaults(terminal);
    ExpectShowsPage(terminal, page, 80, 25);
    EXPECT_EQ(terminal.cursor_column(), 1);
    EXPECT_EQ(terminal.cursor_row(), 24);
    EXPECT_EQ(terminal.cursor_visible(), c.visible);
    EXPECT_TRUE(terminal.colours_reset());
    EXPECT_EQ(terminal.clears(), 1) << "the last screen stays standing";
  }
}

TEST(TerminalDisplayTest, FinishWithNothingChangedStillPlacesCursorAndResetsColours) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  TextPage page = BusyPage();
  page.MoveCursor(1, 14);
  renderer.RenderTakeover(page);
  // Both sequences are expected although the page has not changed since the takeover. Column 1 is
  // left out of the move, since a missing number means 1.
  EXPECT_EQ(renderer.RenderFinish(page), "\x1b[14H\x1b[0m");
}

// The display on a pipe instead of a terminal: the size falls back to
// 80x25, and a reader that went away ends the output quietly.
TEST(TerminalDisplayTest, ClosedOutputEndsDrawingQuietly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With the reading end closed, writes to the pipe fail with EPIPE.
  close(fds[0]);
  struct sigaction ignore {
  }, previous{};
  // By default SIGPIPE would end the whole test program at the first write. The old action is put
  // back below so that other tests are not affected.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  {
    // There is nothing to compare here: the test passes if these calls return. The block destroys
    // the display while its descriptor is still open.
    TerminalDisplay display(fds[1], ColourMode::Ansi16);
    TextPage page = BusyPage();
    display.WriteBeforeTakeover("before\n");
    display.TakeOver(page);
    display.Update(page, true);
    display.Finish(page, true);
  }
  sigaction(SIGPIPE, &previous, nullptr);
  close(fds[1]);
}

TEST(TerminalDisplayTest, DisplayWritesConsoleTextThenTheTakeover) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TextPage page;
  PutText(page, 1, 1, "Hi", 0x07);
  {
    TerminalDisplay display(fds[1], ColourMode::Ansi16);
    // The byte 01h must come out as a glyph while the line feed stays a line end, as the expected
    // "Sort ☺\n" below shows.
    display.WriteBeforeTakeover("Sort \x01\n");
    display.TakeOver(page);
    display.Finish(page, true);
    display.Finish(page, true);  // a second call adds nothing
  }
  // The loop below ends when read returns 0, which happens only once the writing end is closed;
  // otherwise it would wait forever.
  close(fds[1]);
  std::string written;
  char buffer[4096];
  ssize_t count;
  while ((count = read(fds[0], buffer, sizeof buffer)) > 0) written.append(buffer, count);
  close(fds[0]);
  // rfind with position 0 looks at the very start alone, so this checks that the output begins
  // with the console text.
  ASSERT_EQ(written.rfind("Sort ☺\n", 0), 0u) << written;
  ModelTerminal terminal(80, 25);
  // strlen counts bytes, and ☺ takes three of them, so 9 bytes are cut off and the model starts
  // with the takeover.
  terminal.Play(written.substr(std::strlen("Sort ☺\n")));
  ExpectNoFaults(terminal);
  ExpectShowsPage(terminal, page, 80, 25);
  EXPECT_TRUE(terminal.colours_reset());
  EXPECT_EQ(terminal.clears(), 1);
}

// The row's glyphs on a replayed terminal, trailing blanks removed.
std::string ScreenRow(const testing::TerminalScreen& screen, int columns, int row) {
  std::string text;
  for (int column = 1; column <= columns; ++column) text += screen.Glyph(column, row);
  // For a row of blanks the search returns npos, and npos + 1 wraps to 0, so the result is an
  // empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A page cursor below the terminal's last row (the shell's prompt would
// overwrite the last row shown) ends with a line feed at the bottom.
TEST(TerminalDisplayTest, FinishBelowTheLastRowEndsWithALineFeedAtTheBottom) {
  const TerminalSize small{60, 20};
  TerminalRenderer renderer(ColourMode::Ansi16, small);
  // This test needs a screen that really scrolls; ModelTerminal would report the line feed at the
  // bottom as a fault.
  testing::TerminalScreen screen(60, 20);
  TextPage page;
  PutText(page, 1, 20, "Checksum row", 0x07);
  PutText(page, 1, 21, "hidden row", 0x07);
  page.MoveCursor(1, 23);
  screen.Feed(renderer.RenderTakeover(page));
  screen.Feed(renderer.RenderFinish(page));
  EXPECT_EQ(screen.problem(), "");
  EXPECT_EQ(screen.scrolls(), 1);
  // The single scroll moves row 20 of the page up to row 19 and leaves row 20 empty for the
  // prompt. Page row 21 does not appear.
  EXPECT_EQ(ScreenRow(screen, 60, 19), "Checksum row") << "the last row shown stays whole";
  EXPECT_EQ(ScreenRow(screen, 60, 20), "");
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 20);
}

TEST(TerminalDisplayTest, FinishInsideTheTerminalAddsNoLineFeed) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{60, 20});
  TextPage page;
  PutText(page, 1, 5, "text", 0x07);
  // Row 20 is the last row of this terminal and still inside it, the nearest case to the one above
  // that must not scroll.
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
  int scrolls;
  // Found by GoogleTest when it prints a parameter, so a failure shows the case's name instead of
  // its raw bytes.
  friend void PrintTo(const ReportPlaceCase& c, std::ostream* out) { *out << c.name; }
};

class ReportPlaceTest : public ::testing::TestWithParam<ReportPlaceCase> {};

TEST_P(ReportPlaceTest, ReportLineStandsBelowTheLastShownRowWithTheCursorVisible) {
  const ReportPlaceCase& c = GetParam();
  TerminalRenderer renderer(ColourMode::TrueColour, c.size);
  testing::TerminalScreen screen(c.size.columns, c.size.rows);
  TextPage page;
  for (int row = 1; row <= c.last_text_row; ++row) PutText(page, 2, row, "| frame |", 0x1E);
  // Blanks on blue are visible, so they count as a shown row: with text to row 10 and these in row
  // 12, the report starts in row 13.
  if (c.coloured_blank_row > 0) PutText(page, 1, c.coloured_blank_row, "          ", 0x17);
  page.MoveCursor(5, c.page_cursor_row);
  page.SetCursorType(HiddenCursorType);
  screen.Feed(renderer.RenderTakeover(page));
  screen.Feed(renderer.RenderFinish(page));
  // Comes after the finish, which may already have scrolled. In ShortTerminal the page cursor in
  // row 23 lies below the 20 rows and the total must still be one scroll; in PageToTheLastRow the
  // cursor is in row 12 and the full last row calls for the scroll.
  screen.Feed(renderer.RenderLeaveForReport(page));
  EXPECT_EQ(screen.problem(), "");
  // The page hid its cursor, yet whoever reads the report needs it back.
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_TRUE(screen.colours_reset());
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), c.report_row);
  EXPECT_EQ(screen.scrolls(), c.scrolls);
  EXPECT_EQ(ScreenRow(screen, c.size.columns, c.report_row), "");
}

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
TEST(TerminalDisplayTest, ForgottenTerminalGetsTheWholePageAgain) {
  TerminalRenderer renderer(ColourMode::Ansi16, TerminalSize{80, 25});
  TextPage page = BusyPage();
  page.SetCursorType(HiddenCursorType);
  renderer.RenderTakeover(page);
  // Shows that the renderer takes the terminal for up to date, so the full redraw below can only
  // come from ForgetTerminal.
  EXPECT_EQ(renderer.RenderUpdate(page), "");
  renderer.ForgetTerminal();
  // A new model stands for the terminal after the stop. Its cursor starts visible, so the update
  // itself has to hide it again.
  ModelTerminal terminal(80, 25);
  terminal.Play("shell text\r\n$ fg\r\n");
  terminal.Play(renderer.RenderUpdate(page));
  ExpectNoFaults(terminal);
  ExpectShowsPage(terminal, page, 80, 25);
  EXPECT_FALSE(terminal.cursor_visible());
  EXPECT_EQ(terminal.clears(), 1);
}

TEST(TerminalDisplayTest, TerminalThatCannotPlaceTheCursorIsTreatedLikeAPipe) {
  struct TermCase {
    const char* term;
    bool places_cursor;
  };
  for (const TermCase c :
       {TermCase{nullptr, false}, TermCase{"", false}, TermCase{"dumb", false},
        TermCase{"xterm-256color", true}, TermCase{"linux", true}, TermCase{"vt100", true}}) {
    // A null name is a case of its own, so the message puts "(unset)" in its place.
    EXPECT_EQ(TerminalPlacesCursor(c.term), c.places_cursor) << (c.term ? c.term : "(unset)");
  }
}

}  // namespace
}  // namespace zobrix
