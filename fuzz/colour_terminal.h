// A small terminal for the renderer's fuzz target that keeps, besides the
// glyph, the colours each cell was drawn in: the SGR sequences of the
// three colour modes, cursor moves, clearing and line wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"

namespace zobrix::fuzz {

// A colour as the terminal got it: none (the default), one of the 16 ANSI
// colours, or 24-bit.
struct TerminalColour {
  // The kind decides how value reads: 0 for Default, 0 to 15 for Ansi, 0xRRGGBB for Rgb. Equality
  // compares both, so Ansi 1 and Rgb 1 differ.
  enum class Kind { Default, Ansi, Rgb } kind = Kind::Default;
  std::uint32_t value = 0;
  friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};

struct TerminalCell {
  std::string glyph = " ";
  TerminalColour foreground;
  TerminalColour background;
  bool reverse = false;
};

class ColourTerminal {
 public:
  // Cells are stored row by row. A fill other than a space lets a caller tell untouched cells from
  // cleared ones, which hold a space.
  ColourTerminal(int columns, int rows, std::string fill)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {
    for (TerminalCell& cell : cells_) cell.glyph = fill;
  }

  // The bytes are known to be glyphs and our sequences only (the test
  // terminal checks that); this follows what they do.
  void Feed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto byte = static_cast<std::uint8_t>(bytes[at]);
      if (byte == 0x1B) {
        // Skips ESC and the introducer byte after it; the returned index is just past the final
        // byte.
        at = FeedSequence(bytes, at + 2);
      } else if (byte == '\r') {
        column_ = 1;
        pending_wrap_ = false;
        ++at;
      } else if (byte == '\n') {
        Require(row_ < rows_, "the renderer scrolls the terminal");
        ++row_;
        pending_wrap_ = false;
        ++at;
      } else if (byte == '\b') {
        // With a wrap pending the cursor still stands on the last column, so backspace only
        // cancels the wrap.
        if (column_ > 1 && !pending_wrap_) --column_;
        pending_wrap_ = false;
        ++at;
      } else {
        // The UTF-8 lead byte gives the length, so a multi-byte glyph fills one cell: 0xE2 takes
        // three bytes.
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        PutGlyph(std::string(bytes.substr(at, length)));
        at += length;
      }
    }
  }

  // Columns and rows count from 1: with 80 columns, column 1 of row 2 is index 80.
  const TerminalCell& Cell(int column, int row) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  int column() const { return column_; }
  int row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }

 private:
  TerminalCell& At(int column, int row) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }

  // The wrap is delayed: a glyph in the last column leaves the cursor there and sets
  // pending_wrap_, and only the next glyph moves to the following row. The bottom right cell can
  // thus be filled without a failure. With line_wrap_ off, further glyphs overwrite the last
  // column.
  void PutGlyph(std::string glyph) {
    if (pending_wrap_) {
      Require(row_ < rows_, "a glyph wraps past the bottom row");
      column_ = 1;
      ++row_;
      pending_wrap_ = false;
    }
    At(column_, row_) = TerminalCell{std::move(glyph), foreground_, background_, reverse_};
    if (column_ < columns_) {
      ++column_;
    } else if (line_wrap_) {
      pending_wrap_ = true;
    }
  }

  // The list is never empty, and a missing number counts as 0: "" gives {0}, "1;;3" gives {1, 0,
  // 3}.
  static std::vector<int> Numbers(std::string_view parameters) {
    std::vector<int> numbers(1, 0);
    for (char c : parameters) {
      if (c == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (c - '0');
      }
    }
    return numbers;
  }

  // The scan stops only at a final byte, so a sequence must lie whole within one Feed call.
  std::size_t FeedSequence(std::string_view bytes, std::size_t at) {
    const bool is_private = bytes[at] == '?';
    if (is_private) ++at;
    const std::size_t start = at;
    while ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';') ++at;
    const std::string_view parameters = bytes.substr(start, at - start);
    const char final_byte = bytes[at];
    if (is_private) {
      if (parameters == "25") cursor_visible_ = final_byte == 'h';
      if (parameters == "7") line_wrap_ = final_byte == 'h';
    } else {
      Apply(parameters, final_byte);
    }
    return at + 1;
  }

  void Apply(std::string_view parameters, char final_byte) {
    const std::vector<int> n = Numbers(parameters);
    const int first = parameters.empty() ? 1 : n[0];
    pending_wrap_ = false;
    switch (final_byte) {
      case 'H':
        // Row comes first: "5;10" is row 5, column 10; a missing or zero number means 1.
        row_ = parameters.empty() ? 1 : std::max(n[0], 1);
        column_ = n.size() > 1 ? std::max(n[1], 1) : 1;
        break;
      case 'G':
        column_ = first;
        break;
      case 'A':
        row_ -= first;
        break;
      case 'B':
        row_ += first;
        break;
      case 'C':
        column_ += first;
        break;
      case 'D':
        column_ -= first;
        break;
      case 'J':
        // Cleared cells take the current background but not the foreground or reverse; the cursor
        // stays.
        for (TerminalCell& cell : cells_) cell = TerminalCell{" ", {}, background_, false};
        break;
      case 'm':
        ApplySgr(n);
        break;
      default:
        Fail("the renderer sends a sequence the terminal model does not know");
    }
    // A move past an edge stops there: column 3 with 10 to the left gives -7, then 1. At relies on
    // this range.
    column_ = std::clamp(column_, 1, columns_);
    row_ = std::clamp(row_, 1, rows_);
  }

  // Parameters act from left to right, so "0;31" resets first and then sets Ansi 1. An empty
  // sequence arrives as {0} and resets too.
  void ApplySgr(const std::vector<int>& n) {
    for (std::size_t i = 0; i < n.size(); ++i) {
      const int p = n[i];
      if (p == 0) {
        foreground_ = background_ = {};
        reverse_ = false;
      } else if (p == 7 || p == 27) {
        reverse_ = p == 7;
      } else if (p >= 30 && p <= 37) {
        foreground_ = {TerminalColour::Kind::Ansi, static_cast<std::uint32_t>(p - 30)};
      } else if (p >= 90 && p <= 97) {
        foreground_ = {TerminalColour::Kind::Ansi, static_cast<std::uint32_t>(p - 90 + 8)};
      } else if (p >= 40 && p <= 47) {
        background_ = {TerminalColour::Kind::Ansi, static_cast<std::uint32_t>(p - 40)};
      } else if ((p == 38 || p == 48) && i + 4 < n.size() && n[i + 1] == 2) {
        const auto rgb = static_cast<std::uint32_t>(n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4]);
        (p == 38 ? foreground_ : background_) = {TerminalColour::Kind::Rgb, rgb};
        // The loop's own step adds the fifth; otherwise the 2 and the three colour parts would be
        // read as parameters of their own.
        i += 4;
      } else {
        Fail("an SGR parameter the terminal model does not know", std::to_string(p));
      }
    }
  }

  int columns_;
  int rows_;
  std::vector<TerminalCell> cells_;
  int column_ = 1;
  int row_ = 1;
  bool pending_wrap_ = false;
  bool line_wrap_ = true;
  bool cursor_visible_ = true;
  TerminalColour foreground_;
  TerminalColour background_;
  bool reverse_ = false;
};

}  // namespace zobrix::fuzz
