// A strict model of a VT-style terminal for the display tests, and the
// pages and checks they share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/cp437.h"
#include "platform/screen/text_page.h"
#include "support/page_writes.h"

namespace zobrix::testing {

// A VT-style terminal that understands exactly the sequences a careful
// renderer needs and reports everything else as a fault: unknown
// sequences, control bytes, a glyph that would wrap, a line feed that
// would scroll.
class ModelTerminal {
 public:
  // Colours are kept as text, so a check sees which form the renderer used: SGR 34 leaves "34",
  // while 38;2;0;0;170 leaves "0,0,170".
  struct Cell {
    std::string glyph = " ";
    std::string foreground;  // SGR parameters in force, "" for the default
    std::string background;
    bool reverse = false;
  };

  // Cells lie row by row in one vector, so an 80 by 25 terminal has 2000 of them, blank and in the
  // default colours.
  ModelTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

  // Cursor, colours and modes carry over to the next call, but a glyph or sequence must lie whole
  // within one call: a cut end is a fault and is not kept for later.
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
        // The model does not scroll. After the fault the cursor stays in the last row, and the
        // column is left alone, as LF without CR does.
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

  // Positions count from 1 and their range is not checked. On 80 columns, column 3 of row 2 is
  // index 1 * 80 + 2 = 82.
  const Cell& At(int column, int row) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  int cursor_column() const { return column_ + 1; }
  int cursor_row() const { return row_ + 1; }
  bool cursor_visible() const { return cursor_visible_; }
  bool line_wrap() const { return line_wrap_; }
  // Tells of the state the next glyph would get, not of the cells already written, so a test can
  // ask whether the renderer left its colours off.
  bool colours_reset() const { return foreground_.empty() && background_.empty() && !reverse_; }
  int clears() const { return clears_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  void Fault(const std::string& what) { faults_.push_back(what); }

  std::size_t PlayGlyph(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte alone gives the length: E2h is below F0h, so its glyph takes three bytes.
    // Whatever its length, a glyph fills one column.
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
      // With line wrap on, the cursor stays in the last column and the wrap waits for the next
      // glyph, so a cursor move in between cancels it. With line wrap off nothing waits, and a
      // further glyph replaces this one.
      pending_wrap_ = line_wrap_;
    } else {
      ++column_;
    }
    return i + length;
  }

  std::size_t PlayEscape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      Fault("escape that is no CSI");
      // Skips the escape byte alone; what follows is played as ordinary bytes and may add faults
      // of its own.
      return i + 1;
    }
    std::size_t j = i + 2;
    std::string parameters;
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

  // Empty text gives no numbers, but an empty field gives 0: "5;" becomes {5, 0} and ";7" becomes
  // {0, 7}. PlayCsi and PlaySgr build their defaults on this.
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
        // A wrap still waiting would otherwise make the next glyph a fault although wrapping is
        // now off.
        pending_wrap_ = false;
      } else {
        Fault("private mode " + parameters + final_byte);
      }
      return;
    }
    const std::vector<int> n = Numbers(parameters);
    // A missing number and a 0 both count as 1, so CUP without numbers goes to the top-left cell.
    auto count = [&](std::size_t index) { return index < n.size() && n[index] > 0 ? n[index] : 1; };
    switch (final_byte) {
      case 'H':
        // Clamps in terminal positions first, then turns them into indexes from 0: on 25 rows,
        // "99;0" gives row_ 24 and column_ 0.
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
        // Cleared cells take the background in force, so a clear under a leftover colour shows in
        // the cells. The cursor does not move.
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
    // Reached after each sequence the switch knows, SGR and clear included; an unknown one returns
    // earlier and leaves a waiting wrap as it was.
    pending_wrap_ = false;
  }

  void PlaySgr(const std::string& parameters) {
    std::vector<int> n = Numbers(parameters);
    // A bare ESC [ m is a full reset, the same as ESC [ 0 m.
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
        // Direct colour takes five numbers: 38;2;10;20;30 makes the foreground "10,20,30". A
        // shorter list fails the condition above and ends as a fault.
        const std::string rgb = std::to_string(n[k + 2]) + "," + std::to_string(n[k + 3]) + "," +
                                std::to_string(n[k + 4]);
        (p == 38 ? foreground_ : background_) = rgb;
        // Together with the loop's own step this passes all five; otherwise a component of 7 would
        // be read as reverse.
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
  bool pending_wrap_ = false;
  bool line_wrap_ = true;
  bool cursor_visible_ = true;
  std::string foreground_;
  std::string background_;
  bool reverse_ = false;
  int clears_ = 0;
  std::vector<std::string> faults_;
};

// A page with something different in every row, in a few colours.
inline TextPage BusyPage() {
  TextPage page;
  for (int row = 1; row <= PageRows; ++row) {
    std::string text;
    for (int column = 1; column <= PageColumns; ++column) {
      // Row 1 starts with 'I' (7 + 1 = 8) and row 2 with 'P' (15). The shift of 7 repeats only
      // after 26 rows, so a row drawn in the wrong place is noticed.
      text.push_back(static_cast<char>('A' + (row * 7 + column) % 26));
    }
    // Rows 1, 2 and 3 get 17h, 27h and 07h, so neighbouring rows differ in background too.
    PutText(page, 1, row, text, static_cast<std::uint8_t>(0x07 + (row % 3) * 0x10));
  }
  return page;
}

// Checks that the terminal shows the page's top-left part glyph for glyph.
inline void ExpectShowsPage(const ModelTerminal& terminal, const TextPage& page, int columns,
                            int rows) {
  // Covers only what terminal and page have in common, so either may be the larger. The first
  // mismatch ends the check.
  for (int row = 1; row <= std::min(rows, PageRows); ++row) {
    for (int column = 1; column <= std::min(columns, PageColumns); ++column) {
      ASSERT_EQ(terminal.At(column, row).glyph, Cp437Glyph(page.CharAt(column, row)))
          << "column " << column << ", row " << row;
    }
  }
}

// The ANSI colours a cell of this attribute must show in, from the PC's
// colour numbers (blue, green, red bits) and ANSI's (red, green, blue).
inline void ExpectAnsiColours(const ModelTerminal& terminal, const TextPage& page) {
  // Swaps the lowest and highest of the three bits: blue is 1 on the PC and 4 in ANSI, while green
  // stays 2.
  constexpr int AnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int row = 1; row <= PageRows; ++row) {
    for (int column = 1; column <= PageColumns; ++column) {
      const int foreground = page.AttributeAt(column, row) & 0x0F;
      // Bit 7 is masked off, leaving eight backgrounds. For attribute 1Eh, foreground 14 expects
      // 90 + AnsiOf[6] = 93 and background 1 expects 44.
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

inline void ExpectNoFaults(const ModelTerminal& terminal) {
  // ADD_FAILURE does not stop the test, so one run lists all the faults in the order they
  // happened.
  for (const std::string& fault : terminal.faults()) ADD_FAILURE() << fault;
}

}  // namespace zobrix::testing
