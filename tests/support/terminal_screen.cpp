// Replaying display output the way a terminal reads it, for the tests.
#include "support/terminal_screen.h"

#include <cstdint>
#include <cstdio>

#include "platform/screen/cp437.h"
#include "platform/screen/terminal_renderer.h"
#include "platform/screen/text_display.h"
#include "platform/screen/text_page.h"

namespace zobrix::testing {

namespace {

constexpr char Esc = '\x1b';

std::string HexOf(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0; the code
// point goes to code_point.
std::size_t Utf8Length(std::string_view bytes, std::size_t at, std::uint32_t& code_point) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // Lead bytes C0 and C1 are left out because they could only encode values below 80h, which
    // have a one-byte form.
    length = 2;
    code_point = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed.
  if (at + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 96 88 goes from 2h to 96h to 2588h.
    code_point = code_point << 6 | (next & 0x3F);
  }
  // Overlong forms are refused by the minimum for their length: E0 80 AF decodes to 2Fh, below
  // 800h. The next check refuses surrogates, which UTF-8 may not carry.
  if (code_point < minimum || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  return length;
}

// These code points are well-formed UTF-8, yet a terminal may obey them as commands (U+009B acts
// as ESC [), so callers report them as problems.
bool IsC1Control(std::uint32_t code_point) {
  return code_point >= 0x80 && code_point <= 0x9F;
}

// Numbers of a CSI parameter text; a missing number is 0.
std::vector<int> NumbersOf(std::string_view parameters) {
  std::vector<int> numbers;
  int current = 0;
  bool any = false;
  for (char c : parameters) {
    if (c == ';') {
      numbers.push_back(current);
      current = 0;
      any = false;
    } else {
      // No check for digits is needed here, since FeedSequence passes on only digits and
      // semicolons.
      current = current * 10 + (c - '0');
      any = true;
    }
  }
  // An empty text gives no numbers, but a semicolon implies one on each side: "5;" gives 5 and 0,
  // ";7" gives 0 and 7.
  if (any || !numbers.empty()) numbers.push_back(current);
  return numbers;
}

// A zero and a missing number both take the fallback, so ESC [ H and ESC [ 0 ; 0 H both go to
// column 1, row 1.
int NumberOr(const std::vector<int>& numbers, std::size_t index, int fallback) {
  return index < numbers.size() && numbers[index] != 0 ? numbers[index] : fallback;
}

}  // namespace

TerminalScreen::TerminalScreen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows), " ") {}

// Columns and rows count from 1 and must lie on the screen; with 80 columns, column 1 of row 2 is
// cell 80.
const std::string& TerminalScreen::Glyph(int column, int row) const {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

std::string& TerminalScreen::Cell(int column, int row) {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

void TerminalScreen::Fail(std::string why, std::size_t at) {
  // Only the first problem is kept, because Feed stops there and whatever follows would be read
  // from a doubtful state.
  if (problem_.empty()) problem_ = why + " at byte " + std::to_string(at);
}

// Cursor, modes and cells carry over between calls, but a UTF-8 or escape sequence must be
// complete within one call, or it is reported as a problem. After a problem further calls do
// nothing.
void TerminalScreen::Feed(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && problem_.empty()) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (byte == static_cast<std::uint8_t>(Esc)) {
      at = FeedSequence(bytes, at);
      continue;
    }
    if (byte == '\r') {
      column_ = 1;
      pending_wrap_ = false;
      ++at;
      continue;
    }
    if (byte == '\n') {
      // A line feed keeps the column; output that wants the start of the next line must send a
      // carriage return too.
      LineFeed();
      ++at;
      continue;
    }
    if (byte == '\b') {
      // While a wrap is pending the cursor still stands on the last column, so a backspace then
      // only cancels the wrap.
      if (column_ > 1 && !pending_wrap_) --column_;
      pending_wrap_ = false;
      ++at;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      Fail("control byte " + HexOf(byte), at);
      return;
    }
    std::uint32_t code_point = 0;
    const std::size_t length = Utf8Length(bytes, at, code_point);
    if (length == 0) {
      Fail("invalid UTF-8 byte " + HexOf(byte), at);
      return;
    }
    if (IsC1Control(code_point)) {
      Fail("C1 control U+00" + HexOf(static_cast<std::uint8_t>(code_point)), at);
      return;
    }
    PutGlyph(std::string(bytes.substr(at, length)));
    at += length;
  }
}

// ESC [ parameters final, with '?' only as the private marker of ?25 and ?7.
std::size_t TerminalScreen::FeedSequence(std::string_view bytes, std::size_t at) {
  const std::size_t start = at;
  if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
    Fail("ESC that starts no CSI sequence", start);
    // Returning the full size leaves Feed nothing more to read.
    return bytes.size();
  }
  at += 2;
  const bool is_private = at < bytes.size() && bytes[at] == '?';
  if (is_private) ++at;
  const std::size_t parameters_start = at;
  while (at < bytes.size() && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) ++at;
  if (at >= bytes.size()) {
    Fail("unfinished CSI sequence", start);
    return bytes.size();
  }
  const std::string_view parameters = bytes.substr(parameters_start, at - parameters_start);
  const char final_byte = bytes[at];
  if (is_private) {
    // The final byte h switches the mode on and l switches it off.
    if ((parameters == "25" || parameters == "7") && (final_byte == 'h' || final_byte == 'l')) {
      if (parameters == "25") cursor_visible_ = final_byte == 'h';
      if (parameters == "7") line_wrap_ = final_byte == 'h';
    } else {
      Fail("unexpected private sequence", start);
    }
  } else {
    ApplyCsi(parameters, final_byte, start);
  }
  return at + 1;
}

void TerminalScreen::ApplyCsi(std::string_view parameters, char final_byte, std::size_t at) {
  const std::vector<int> numbers = NumbersOf(parameters);
  // Every sequence handled here cancels a deferred wrap, colour changes included, so a glyph that
  // follows in the last column overwrites it.
  pending_wrap_ = false;
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = NumberOr(numbers, 0, 1);
      column_ = NumberOr(numbers, 1, 1);
      break;
    case 'G':
      column_ = NumberOr(numbers, 0, 1);
      break;
    case 'A':
      row_ -= NumberOr(numbers, 0, 1);
      break;
    case 'B':
      row_ += NumberOr(numbers, 0, 1);
      break;
    case 'C':
      column_ += NumberOr(numbers, 0, 1);
      break;
    case 'D':
      column_ -= NumberOr(numbers, 0, 1);
      break;
    case 'J':
      // Only the erase of the whole screen is accepted. It leaves the cursor where it is.
      if (NumberOr(numbers, 0, 0) == 2) {
        for (std::string& cell : cells_) cell = " ";
      } else {
        Fail("unexpected erase", at);
      }
      return;
    case 'K':
      for (int column = column_; column <= columns_; ++column) Cell(column, row_) = " ";
      return;
    case 'm':
      // Only the last number decides: an empty list or "1;0" ends reset, while "0;37" leaves a
      // colour set.
      colours_reset_ = numbers.empty() || numbers.back() == 0;
      return;
    default:
      Fail(std::string("unexpected CSI final byte ") + final_byte, at);
      return;
  }
  // Moves stop at the edges: 99 columns right from column 10 gives 109, which becomes 80 on an
  // 80-column screen.
  if (column_ < 1) column_ = 1;
  if (column_ > columns_) column_ = columns_;
  if (row_ < 1) row_ = 1;
  if (row_ > rows_) row_ = rows_;
}

void TerminalScreen::PutGlyph(std::string glyph) {
  // The wrap is put off until another glyph arrives. A glyph in column 80 of 80 leaves the cursor
  // there, and the next one lands in column 1 of the row below; thus a page filled to its last
  // cell does not scroll.
  if (pending_wrap_) {
    pending_wrap_ = false;
    column_ = 1;
    LineFeed();
  }
  Cell(column_, row_) = std::move(glyph);
  if (column_ < columns_) {
    ++column_;
  } else if (line_wrap_) {
    pending_wrap_ = true;
  }
}

void TerminalScreen::LineFeed() {
  pending_wrap_ = false;
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // On the bottom row the top row is dropped and a blank one appended; the cursor's row stays, and
  // the count lets a test notice the lost line.
  ++scrolls_;
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.insert(cells_.end(), static_cast<std::size_t>(columns_), " ");
}

std::string FindNonGlyphBytes(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    // The newline is the one control byte allowed; a carriage return or ESC is reported. An empty
    // result means no problem was found.
    if (byte == '\n') {
      ++at;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F)
      return "control byte " + HexOf(byte) + " at " + std::to_string(at);
    std::uint32_t code_point = 0;
    const std::size_t length = Utf8Length(text, at, code_point);
    if (length == 0) return "invalid UTF-8 byte " + HexOf(byte) + " at " + std::to_string(at);
    if (IsC1Control(code_point)) return "C1 control at " + std::to_string(at);
    at += length;
  }
  return {};
}

namespace {

std::string FindTerminalProblem(const TextPage& page, ColourMode mode) {
  TerminalRenderer renderer(mode, TerminalSize{});
  TerminalScreen screen;
  // Takeover and finish are replayed on the same screen, so the checks below see the state a user
  // would be left with.
  screen.Feed(renderer.RenderTakeover(page));
  screen.Feed(renderer.RenderFinish(page));
  if (!screen.problem().empty()) return "terminal output: " + screen.problem();
  // A scroll would shift every row, so it is reported before the cells are compared.
  if (screen.scrolls() != 0) return "terminal output scrolled the screen";
  for (int row = 1; row <= PageRows; ++row) {
    for (int column = 1; column <= PageColumns; ++column) {
      const std::uint8_t byte = page.CharAt(column, row);
      // Blank glyphs are expected as a plain space, which is also what an erased cell holds.
      const std::string_view expected = IsBlankGlyph(byte) ? " " : Cp437Glyph(byte);
      if (screen.Glyph(column, row) != expected) {
        return "terminal cell " + std::to_string(column) + "," + std::to_string(row) + " shows " +
               screen.Glyph(column, row);
      }
    }
  }
  if (screen.cursor_column() != page.cursor_column() || screen.cursor_row() != page.cursor_row()) {
    return "terminal cursor is not where the page has it";
  }
  if (screen.cursor_visible() != page.CursorVisible()) return "terminal cursor visibility differs";
  if (!screen.colours_reset()) return "terminal colours are not reset at the end";
  if (!screen.line_wrap()) return "line wrap is left off";
  return {};
}

}  // namespace

std::string FindPageDisplayProblem(const TextPage& page) {
  if (std::string problem = FindNonGlyphBytes(RenderPageAsText(page)); !problem.empty()) {
    return "pipe output: " + problem;
  }
  // Each colour mode gets a new renderer and screen, so no state passes from one mode to the next.
  // The first problem found ends the check.
  for (ColourMode mode : {ColourMode::Ansi16, ColourMode::TrueColour, ColourMode::None}) {
    if (std::string problem = FindTerminalProblem(page, mode); !problem.empty()) return problem;
  }
  return {};
}

}  // namespace zobrix::testing
