// Turning the text page into terminal bytes, as few as it takes.
#include "platform/screen/terminal_renderer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/screen/cp437.h"

namespace zobrix {

namespace {

// A style that no attribute has: the cell's content on the terminal is not
// known (just cleared, or never drawn).
constexpr std::uint8_t UnknownStyle = 0xFF;
constexpr std::uint8_t ReverseStyle = 0x70;
constexpr std::uint8_t PlainStyle = 0x00;

constexpr std::string_view ClearSequence = "\x1b[H\x1b[2J";
constexpr std::string_view ResetColoursSequence = "\x1b[0m";
constexpr std::string_view ShowCursorSequence = "\x1b[?25h";
constexpr std::string_view HideCursorSequence = "\x1b[?25l";
constexpr std::string_view LineWrapOffSequence = "\x1b[?7l";
constexpr std::string_view LineWrapOnSequence = "\x1b[?7h";

// CSI with one count that may be left out when it is 1 (CUU, CUD, CUF,
// CUB, CHA).
std::string CountedSequence(int count, char final_byte) {
  std::string sequence = "\x1b[";
  if (count != 1) sequence += std::to_string(count);
  sequence.push_back(final_byte);
  return sequence;
}

std::string AbsoluteMove(int column, int row) {
  if (column == 1 && row == 1) return "\x1b[H";
  if (column == 1) return "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void KeepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

void AppendParameter(std::string& parameters, const std::string& parameter) {
  if (!parameters.empty()) parameters.push_back(';');
  parameters += parameter;
}

// A foreground colour (30-37, bright 90-97) or a background one (40-47).
std::string ColourParameters(ColourMode colours, int colour, bool background) {
  if (colours == ColourMode::TrueColour) {
    const Rgb& rgb = VgaPalette[colour];
    return std::string(background ? "48" : "38") + ";2;" + std::to_string(rgb.red) + ";" +
           std::to_string(rgb.green) + ";" + std::to_string(rgb.blue);
  }
  const int first = background ? 40 : colour < 8 ? 30 : 90;
  return std::to_string(first + AnsiColourOfTextColour[colour % 8]);
}

int ForegroundOf(std::uint8_t style) {
  return style & 0x0F;
}
int BackgroundOf(std::uint8_t style) {
  return (style >> 4) & 0x07;
}

}  // namespace

ColourMode ChooseColourMode(const char* colorterm, const char* no_color) {
  if (no_color != nullptr && no_color[0] != '\0') return ColourMode::None;
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourMode::TrueColour;
  }
  return ColourMode::Ansi16;
}

bool TerminalPlacesCursor(const char* term) {
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// ---------------------------------------------------------------------------
// TerminalRenderer

// Never a line feed on the last row, so nothing scrolls.
std::string TerminalRenderer::ShortestMove(std::optional<Position> from, Position to) {
  std::string best = AbsoluteMove(to.column, to.row);
  if (!from) return best;
  if (*from == to) return {};
  if (from->row == to.row) {
    if (to.column == 1) KeepShorter(best, "\r");
    KeepShorter(best, CountedSequence(to.column, 'G'));
    if (to.column > from->column) {
      KeepShorter(best, CountedSequence(to.column - from->column, 'C'));
    } else if (from->column - to.column == 1) {
      KeepShorter(best, "\b");
    } else {
      KeepShorter(best, CountedSequence(from->column - to.column, 'D'));
    }
  }
  if (from->column == to.column) {
    if (to.row > from->row) {
      KeepShorter(best, CountedSequence(to.row - from->row, 'B'));
    } else {
      KeepShorter(best, CountedSequence(from->row - to.row, 'A'));
    }
  }
  if (to.column == 1 && to.row == from->row + 1) KeepShorter(best, "\r\n");
  return best;
}

TerminalRenderer::TerminalRenderer(ColourMode colours, TerminalSize size) : colours_(colours) {
  Resize(size);
}

void TerminalRenderer::Resize(TerminalSize size) {
  size_ = TerminalSize{std::max(size.columns, 1), std::max(size.rows, 1)};
  needs_clear_ = true;
}

std::string TerminalRenderer::RenderTakeover(const TextPage& page) {
  needs_clear_ = true;
  return RenderUpdate(page);
}

std::string TerminalRenderer::RenderUpdate(const TextPage& page) {
  DrawPage(page, false);
  return std::exchange(out_, {});
}

std::string TerminalRenderer::RenderFinish(const TextPage& page) {
  DrawPage(page, true);
  ResetStyle();
  ended_below_ = page.cursor_row() > size_.rows;
  if (ended_below_) {
    out_ += "\r\n";
    cursor_.reset();
  }
  return std::exchange(out_, {});
}

std::string TerminalRenderer::RenderLeaveForReport(const TextPage& page) {
  ResetStyle();
  if (cursor_shown_ != true) {
    out_ += ShowCursorSequence;
    cursor_shown_ = true;
  }
  // After a line feed at the bottom the cursor stands below the page.
  if (!ended_below_) {
    const int row = LastShownRow(page);
    out_ += AbsoluteMove(1, std::max(row, 1));
    if (row > 0) out_ += "\r\n";
    cursor_.reset();
  }
  return std::exchange(out_, {});
}

void TerminalRenderer::ForgetTerminal() {
  needs_clear_ = true;
  cursor_.reset();
  cursor_shown_.reset();
  // The restore bytes of the stop turned line wrap on.
  line_wrap_off_ = false;
}

int TerminalRenderer::LastShownRow(const TextPage& page) const {
  for (int row = VisibleRows(); row >= 1; --row) {
    for (int column = 1; column <= VisibleColumns(); ++column) {
      const ShownCell cell = CellOf(page, column, row);
      if (cell.character != 0x20 || BackgroundOf(cell.style) != 0) return row;
    }
  }
  return 0;
}

int TerminalRenderer::VisibleColumns() const {
  return std::min(size_.columns, PageColumns);
}

int TerminalRenderer::VisibleRows() const {
  return std::min(size_.rows, PageRows);
}

std::uint8_t TerminalRenderer::StyleOf(std::uint8_t attribute) const {
  // Bit 7 (blink) is not shown.
  if (colours_ == ColourMode::None) {
    return BackgroundOf(attribute) != 0 ? ReverseStyle : PlainStyle;
  }
  return attribute & 0x7F;
}

TerminalRenderer::ShownCell TerminalRenderer::CellOf(const TextPage& page, int column,
                                                     int row) const {
  const std::uint8_t character = page.CharAt(column, row);
  // 00h, 20h and FFh all show as a blank.
  return ShownCell{IsBlankGlyph(character) ? std::uint8_t{0x20} : character,
                   StyleOf(page.AttributeAt(column, row))};
}

TerminalRenderer::ShownCell& TerminalRenderer::FrontCell(int column, int row) {
  return front_[static_cast<std::size_t>((row - 1) * PageColumns + (column - 1))];
}

// The cursor is placed again when a cell changed, or when always is set.
void TerminalRenderer::DrawPage(const TextPage& page, bool always_place_cursor) {
  // Keys typed while no wait was on are echoed by the terminal and move
  // its cursor, so every render starts with an absolute move.
  cursor_.reset();
  if (needs_clear_) ClearTerminal();
  const bool changed = DrawChangedCells(page);
  RestoreLineWrap();
  PlaceCursor(page, always_place_cursor || changed);
}

void TerminalRenderer::ClearTerminal() {
  ResetStyle();
  out_ += ClearSequence;
  cursor_ = Position{1, 1};
  placed_cursor_.reset();
  front_.fill(ShownCell{0, UnknownStyle});
  needs_clear_ = false;
}

bool TerminalRenderer::DrawChangedCells(const TextPage& page) {
  bool any_changed = false;
  for (int row = 1; row <= VisibleRows(); ++row) {
    for (int column = 1; column <= VisibleColumns(); ++column) {
      const ShownCell cell = CellOf(page, column, row);
      if (cell == FrontCell(column, row)) continue;
      any_changed = true;
      if (cursor_ != Position{column, row} && !FillGapCheaply(page, row, column)) {
        MoveCursorTo(Position{column, row});
      }
      DrawCell(cell, column, row);
    }
  }
  return any_changed;
}

// A few unchanged cells between two changes, in the colours in use, are
// cheaper to write again than to skip with a cursor move.
bool TerminalRenderer::FillGapCheaply(const TextPage& page, int row, int column) {
  if (!cursor_ || cursor_->row != row || cursor_->column >= column || !style_) return false;
  std::string gap;
  for (int gap_column = cursor_->column; gap_column < column; ++gap_column) {
    const ShownCell cell = CellOf(page, gap_column, row);
    if (cell.style != *style_ || !(cell == FrontCell(gap_column, row))) return false;
    gap += Cp437Glyph(cell.character);
  }
  const std::string move = ShortestMove(cursor_, Position{column, row});
  if (gap.size() > move.size()) return false;
  out_ += gap;
  cursor_ = Position{column, row};
  return true;
}

void TerminalRenderer::DrawCell(const ShownCell& cell, int column, int row) {
  const bool last_column = column == size_.columns;
  // A glyph in the terminal's last column must not wrap (some terminals
  // wrap, or even scroll at the bottom row, right away).
  if (last_column && !line_wrap_off_) {
    out_ += LineWrapOffSequence;
    line_wrap_off_ = true;
  }
  SetStyle(cell.style);
  out_ += Cp437Glyph(cell.character);
  FrontCell(column, row) = cell;
  // Where the cursor stands after the last column differs between
  // terminals, so the next move is an absolute one.
  if (last_column) {
    cursor_.reset();
  } else {
    cursor_ = Position{column + 1, row};
  }
}

void TerminalRenderer::PlaceCursor(const TextPage& page, bool always) {
  const Position target{std::clamp(page.cursor_column(), 1, VisibleColumns()),
                        std::clamp(page.cursor_row(), 1, VisibleRows())};
  if (always || placed_cursor_ != target) {
    MoveCursorTo(target);
    placed_cursor_ = target;
  }
  const bool visible = page.CursorVisible();
  if (cursor_shown_ != visible) {
    out_ += visible ? ShowCursorSequence : HideCursorSequence;
    cursor_shown_ = visible;
  }
}

void TerminalRenderer::MoveCursorTo(Position target) {
  out_ += ShortestMove(cursor_, target);
  cursor_ = target;
}

void TerminalRenderer::SetStyle(std::uint8_t style) {
  if (style_ == style) return;
  std::string parameters;
  if (colours_ == ColourMode::None) {
    parameters = style == ReverseStyle ? "7" : "27";
  } else {
    if (!style_ || ForegroundOf(*style_) != ForegroundOf(style)) {
      AppendParameter(parameters, ColourParameters(colours_, ForegroundOf(style), false));
    }
    if (!style_ || BackgroundOf(*style_) != BackgroundOf(style)) {
      AppendParameter(parameters, ColourParameters(colours_, BackgroundOf(style), true));
    }
  }
  out_ += "\x1b[" + parameters + "m";
  style_ = style;
}

void TerminalRenderer::ResetStyle() {
  out_ += ResetColoursSequence;
  style_ = colours_ == ColourMode::None ? std::optional<std::uint8_t>(PlainStyle) : std::nullopt;
}

void TerminalRenderer::RestoreLineWrap() {
  if (!line_wrap_off_) return;
  out_ += LineWrapOnSequence;
  line_wrap_off_ = false;
}

}  // namespace zobrix
