// Fuzz target: the terminal renderer, differentially. Any sequence of page
// changes, drawn with the renderer's redraw of changed cells only and read
// back through small terminal models, must equal the page.
//
// Input: the colour mode (byte 0 modulo 3), the terminal's columns and
// rows (bytes 1 and 2), then operations of five bytes each: the kind, then
// its operands. Kinds: a cell's character and attribute; a run of cells
// along a row; a cursor move; the cursor shown or hidden; a redraw; a new
// terminal size (the terminal's content is then unknown: the model fills
// it with a marker glyph the page never has).
//
// What must hold, after the takeover and after every redraw:
// - the bytes are glyphs and the renderer's own sequences only, and
//   nothing scrolls (tests/support's terminal screen) but the one line feed
//   at the bottom that ends a run whose cursor lies below a short terminal;
// - every visible cell of the terminal shows the glyph of its page byte
//   (00h, 20h and FFh as a blank) in the colours of its attribute: the
//   VGA colours in 24-bit mode, the ANSI colours (bright for foregrounds 8
//   to 15) in 16-colour mode, reverse video exactly for a non-black
//   background without colours; the blink bit is not shown;
// - the cursor stands where the page has it (within the terminal) and
//   shows as the page's cursor type says;
// - after the last render, colours are reset and line wrap is on.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "colour_terminal.h"
#include "fuzz_support.h"
#include "platform/posix/terminal_display.h"
#include "platform/screen/cp437.h"
#include "platform/screen/text_page.h"
#include "support/terminal_screen.h"

namespace zobrix::fuzz {
namespace {

constexpr std::string_view UnknownGlyph = "\xE2\x96\x88\xE2\x96\x88";  // never one cell's glyph

// The 16 text-mode colours as the VGA draws them, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> VgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// ANSI numbers red 1, green 2, blue 4; the PC's colour bits are blue 1,
// green 2, red 4.
std::uint32_t AnsiOf(int colour) {
  const int basic = colour & 7;
  const int ansi = (basic & 1) << 2 | (basic & 2) | (basic & 4) >> 2;
  return static_cast<std::uint32_t>(ansi + (colour & 8));
}

struct Models {
  testing::TerminalScreen screen;
  ColourTerminal colours;
};

void CheckCellColours(ColourMode mode, const TerminalCell& cell, std::uint8_t attribute,
                      const std::string& where) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  if (mode == ColourMode::None) {
    Require(cell.reverse == (background != 0), "reverse video is wrong", where);
    return;
  }
  const auto kind =
      mode == ColourMode::TrueColour ? TerminalColour::Kind::Rgb : TerminalColour::Kind::Ansi;
  const auto value = [&](int colour) {
    return mode == ColourMode::TrueColour ? VgaColours[colour] : AnsiOf(colour);
  };
  Require(cell.foreground == TerminalColour{kind, value(foreground)}, "the foreground is wrong",
          where);
  Require(cell.background == TerminalColour{kind, value(background)}, "the background is wrong",
          where);
  Require(!cell.reverse, "reverse video in a colour mode", where);
}

void CheckTerminal(const Models& models, const TextPage& page, ColourMode mode, TerminalSize size) {
  Require(models.screen.problem().empty(),
          "the renderer sends more than glyphs:", models.screen.problem());
  Require(models.screen.scrolls() == 0, "the renderer scrolled the terminal");
  for (int row = 1; row <= std::min(size.rows, PageRows); ++row) {
    for (int column = 1; column <= std::min(size.columns, PageColumns); ++column) {
      const std::string where = std::to_string(column) + "," + std::to_string(row);
      const std::uint8_t byte = page.CharAt(column, row);
      const std::string_view glyph = IsBlankGlyph(byte) ? " " : Cp437Glyph(byte);
      Require(models.screen.Glyph(column, row) == glyph, "a cell shows another glyph", where);
      const TerminalCell& cell = models.colours.Cell(column, row);
      Require(cell.glyph == glyph, "the colour model shows another glyph", where);
      CheckCellColours(mode, cell, page.AttributeAt(column, row), where);
    }
  }
  const int column = std::clamp(page.cursor_column(), 1, std::min(size.columns, PageColumns));
  const int row = std::clamp(page.cursor_row(), 1, std::min(size.rows, PageRows));
  Require(models.screen.cursor_column() == column && models.screen.cursor_row() == row,
          "the cursor is not where the page has it");
  Require(models.colours.column() == column && models.colours.row() == row,
          "the colour model's cursor is not where the page has it");
  Require(models.screen.cursor_visible() == page.CursorVisible(), "the cursor shows wrongly");
}

void Feed(Models& models, const std::string& bytes) {
  models.screen.Feed(bytes);
  if (models.screen.problem().empty()) models.colours.Feed(bytes);
}

TerminalSize SizeOf(std::uint8_t columns, std::uint8_t rows) {
  return TerminalSize{columns % 100 + 1, rows % 30 + 1};
}

void ChangePage(TextPage& page, const std::uint8_t* op) {
  VideoSegment& segment = page.Segment(ColourSegment);
  const int column = op[1] % PageColumns;
  const int row = op[2] % PageRows;
  const std::size_t cell = static_cast<std::size_t>(row * PageColumns + column) * 2;
  switch (op[0] % 6) {
    case 0:
      segment[cell] = op[3];
      segment[cell + 1] = op[4];
      break;
    case 1:
      for (int k = 0; k < op[3] % 24 && column + k < PageColumns; ++k) {
        segment[cell + static_cast<std::size_t>(k) * 2] = static_cast<std::uint8_t>(op[4] + k);
        segment[cell + static_cast<std::size_t>(k) * 2 + 1] = static_cast<std::uint8_t>(op[4] ^ k);
      }
      break;
    case 2:
      page.MoveCursor(column + 1, row + 1);
      break;
    case 3:
      page.SetCursorType((op[1] & 1) != 0 ? VisibleCursorType : HiddenCursorType);
      break;
    default:
      break;
  }
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  constexpr std::size_t OperationSize = 5;
  if (size < 3) return 0;
  const auto mode = static_cast<ColourMode>(data[0] % 3);
  TerminalSize terminal = SizeOf(data[1], data[2]);
  TextPage page;
  TerminalRenderer renderer(mode, terminal);
  auto models = std::make_unique<Models>(
      Models{testing::TerminalScreen(terminal.columns, terminal.rows),
             ColourTerminal(terminal.columns, terminal.rows, std::string(UnknownGlyph))});
  Feed(*models, renderer.RenderTakeover(page));
  CheckTerminal(*models, page, mode, terminal);

  for (std::size_t at = 3; at + OperationSize <= size; at += OperationSize) {
    const std::uint8_t* op = data + at;
    if (op[0] % 6 == 4) {
      Feed(*models, renderer.RenderUpdate(page));
      CheckTerminal(*models, page, mode, terminal);
    } else if (op[0] % 6 == 5) {
      // A resized terminal keeps its modes; what it shows is unknown.
      const bool cursor_visible = models->screen.cursor_visible();
      const bool line_wrap = models->screen.line_wrap();
      terminal = SizeOf(op[1], op[2]);
      renderer.Resize(terminal);
      models = std::make_unique<Models>(
          Models{testing::TerminalScreen(terminal.columns, terminal.rows),
                 ColourTerminal(terminal.columns, terminal.rows, std::string(UnknownGlyph))});
      if (!cursor_visible) Feed(*models, "\x1b[?25l");
      if (!line_wrap) Feed(*models, "\x1b[?7l");
    } else {
      ChangePage(page, op);
    }
  }
  // A page cursor below the terminal's last row ends the run with one line
  // feed at the bottom, so that the shell's prompt overwrites no cell shown:
  // the only scroll allowed, checked apart from the page.
  std::string finish = renderer.RenderFinish(page);
  const bool ends_below = page.cursor_row() > terminal.rows;
  const bool has_line_feed =
      finish.size() >= 2 && finish.compare(finish.size() - 2, 2, "\r\n") == 0;
  Require(!ends_below || has_line_feed, "no line feed at the bottom below a short terminal");
  if (ends_below) finish.resize(finish.size() - 2);
  Feed(*models, finish);
  CheckTerminal(*models, page, mode, terminal);
  Require(models->screen.colours_reset(), "the colours are not reset at the end");
  Require(models->screen.line_wrap(), "line wrap is left off at the end");
  return 0;
}
