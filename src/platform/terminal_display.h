// The text page on a terminal, redrawn by sending only the changed cells.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/output_channel.h"
#include "platform/text_page.h"

namespace zobrix {

enum class ColourMode {
  TrueColour,  // 24-bit colours in the VGA palette
  Ansi16,      // the 16 ANSI colours
  None,        // NO_COLOR: non-black backgrounds as reverse video
};

// From the environment: a non-empty NO_COLOR turns colours off; COLORTERM
// truecolor or 24bit gives 24-bit colour; else the 16 ANSI colours.
ColourMode ChooseColourMode(const char* colorterm, const char* no_color);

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
  // shown or hidden as its type says, and colours reset.
  std::string RenderFinish(const TextPage& page);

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

  int VisibleColumns() const;
  int VisibleRows() const;
  std::uint8_t StyleOf(std::uint8_t attribute) const;
  ShownCell CellOf(const TextPage& page, int column, int row) const;
  ShownCell& FrontCell(int column, int row);

  void ClearTerminal();
  bool DrawChangedCells(const TextPage& page);
  void DrawRowRange(const TextPage& page, int row, int first_column, int last_column);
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
  std::string out_;
};

// The Display for a terminal on standard output. Redraws at most about 60
// times a second unless forced (before a wait for a key, at the end); a
// resized terminal is drawn anew; output errors end all drawing quietly.
class TerminalDisplay : public Display {
 public:
  TerminalDisplay(int fd, ColourMode colours);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void WriteBeforeTakeover(std::string_view text) override;
  void TakeOver(const TextPage& page) override;
  void Update(const TextPage& page, bool force) override;
  void Finish(const TextPage& page, bool taken_over) override;

  // For a wait for a key that a signal interrupted: redraws the page the
  // display was last given if the terminal was resized meanwhile. That
  // page belongs to the machine, which lives as long as the wait.
  void RedrawIfResized();

 private:
  TerminalSize QuerySize() const;
  void FollowResize(bool resize_noticed);
  void Draw(const TextPage& page);

  OutputChannel output_;
  TerminalRenderer renderer_;
  const TextPage* last_page_ = nullptr;
  bool taken_over_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace zobrix
