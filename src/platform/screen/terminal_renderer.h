// Turning the text page into the bytes that bring a terminal up to date.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/screen/text_page.h"

namespace zobrix {

enum class ColourMode {
  TrueColour,  // 24-bit colours in the VGA palette
  Ansi16,      // the 16 ANSI colours
  None,        // NO_COLOR: non-black backgrounds as reverse video
};

// From the environment: a non-empty NO_COLOR turns colours off; COLORTERM
// truecolor or 24bit gives 24-bit colour; else the 16 ANSI colours.
ColourMode ChooseColourMode(const char* colorterm, const char* no_color);

// False for a terminal that cannot place the cursor (TERM unset, empty or
// "dumb"): its output is treated like a pipe's.
bool TerminalPlacesCursor(const char* term);

struct Rgb {
  int red;
  int green;
  int blue;
};

// The 16 text-mode colours as the VGA draws them.
inline constexpr std::array<Rgb, 16> VgaPalette = {{
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
}};

// The ANSI colour number of each of the eight basic text-mode colours: the
// PC counts blue, green, red where ANSI counts red, green, blue. The swap
// is its own inverse.
inline constexpr std::array<int, 8> AnsiColourOfTextColour = {0, 4, 2, 6, 1, 5, 3, 7};

struct TerminalSize {
  int columns = PageColumns;
  int rows = PageRows;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Turns the page into the bytes that bring the terminal up to date. It
// keeps what the terminal shows (the front buffer), sends only the cells
// that differ, changes colours only where they change and moves the cursor
// by the shortest sequence. Writes nothing itself, so that the bytes can be
// checked without a terminal.
class TerminalRenderer {
 public:
  TerminalRenderer(ColourMode colours, TerminalSize size);

  TerminalSize size() const { return size_; }
  // The terminal has a new size; the next render clears it and draws the
  // visible part of the page anew.
  void Resize(TerminalSize size);
  // Clears the terminal and draws the whole page at its top-left corner.
  std::string RenderTakeover(const TextPage& page);
  // The cells that changed since the last render, then the cursor. Empty
  // when nothing changed.
  std::string RenderUpdate(const TextPage& page);
  // The last render: the changes, the cursor where the page's cursor is,
  // shown or hidden as its type says, and colours reset. A page cursor
  // below the terminal's last row ends with a line feed there, so that the
  // shell's prompt gets a line of its own.
  std::string RenderFinish(const TextPage& page);
  // After the last render, for a report line: cursor shown, colours reset,
  // and the cursor at the start of the line below the last non-blank row.
  std::string RenderLeaveForReport(const TextPage& page);
  // Someone else wrote to the terminal (a stop and continue): the next
  // render clears it and draws the whole page anew.
  void ForgetTerminal();
  // The last visible row that shows anything (a glyph or a background
  // colour), or 0.
  int LastShownRow(const TextPage& page) const;

 private:
  struct ShownCell {
    std::uint8_t character;
    std::uint8_t style;
    friend bool operator==(const ShownCell&, const ShownCell&) = default;
  };
  struct Position {
    int column;
    int row;
    friend bool operator==(const Position&, const Position&) = default;
  };

  // The shortest sequence from a known cursor position (or from anywhere)
  // to the target.
  static std::string ShortestMove(std::optional<Position> from, Position to);
  int VisibleColumns() const;
  int VisibleRows() const;
  std::uint8_t StyleOf(std::uint8_t attribute) const;
  ShownCell CellOf(const TextPage& page, int column, int row) const;
  ShownCell& FrontCell(int column, int row);

  void DrawPage(const TextPage& page, bool always_place_cursor);
  void ClearTerminal();
  bool DrawChangedCells(const TextPage& page);
  bool FillGapCheaply(const TextPage& page, int row, int column);
  void DrawCell(const ShownCell& cell, int column, int row);
  void PlaceCursor(const TextPage& page, bool always);
  void MoveCursorTo(Position target);
  void SetStyle(std::uint8_t style);
  void ResetStyle();
  void RestoreLineWrap();

  ColourMode colours_;
  TerminalSize size_;
  std::array<ShownCell, PageColumns * PageRows> front_{};
  bool needs_clear_ = true;
  std::optional<Position> cursor_;         // the terminal's cursor; nothing when unknown
  std::optional<Position> placed_cursor_;  // where the last render left the page's cursor
  std::optional<std::uint8_t> style_;      // colours in use; nothing for the defaults
  std::optional<bool> cursor_shown_;
  bool line_wrap_off_ = false;
  bool ended_below_ = false;  // the finish ended with a line feed at the bottom
  std::string out_;
};

}  // namespace zobrix
