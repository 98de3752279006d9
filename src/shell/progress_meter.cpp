// The framed progress bar: label in the top edge, shaded bar, percentage in
// the bottom edge, all written straight into video memory.
#include "shell/progress_meter.h"

#include <algorithm>
#include <string>

#include "shell/screen.h"
#include "shell/text_helpers.h"

namespace zobrix {
namespace {

constexpr char TopLeft = '\xDA';
constexpr char TopRight = '\xBF';
constexpr char BottomLeft = '\xC0';
constexpr char BottomRight = '\xD9';
constexpr char Horizontal = '\xC4';
constexpr char Vertical = '\xB3';
constexpr char DarkShade = '\xB2';
constexpr char LightShade = '\xB0';

constexpr std::uint16_t FullPercent = 100;
constexpr std::size_t MaxLabelLength = 50;
constexpr int BarCells = 55;  // the last one lies under the blank before the right side

std::string Lines(std::size_t count) {
  return std::string(count, Horizontal);
}

// Cell i (1-based) is dark once percent passes i * 100 / 55; in whole
// numbers 11 * percent > 20 * i.
bool IsDarkCell(int cell, std::uint16_t percent) {
  return 11 * percent > 20 * cell;
}

void DrawTopEdge(Machine& machine, int x, int y, std::string_view label) {
  WriteAt(machine, x, y, std::string{TopLeft, Horizontal, TopRight, ' '}, colour::LightGrey,
          colour::Black);
  WriteAt(machine, x + 4, y, label, colour::White, colour::Black);
  // Always drawn up to column x + 57, so a shorter label leaves no trace of
  // a longer one.
  const std::string rest =
      std::string{' ', TopLeft} + Lines(51 - label.size()) + std::string{TopRight};
  WriteAt(machine, x + 4 + static_cast<int>(label.size()), y, rest, colour::LightGrey,
          colour::Black);
}

void DrawBar(Machine& machine, int x, int y, std::uint16_t percent) {
  WriteAt(machine, x, y, std::string{Vertical, ' '}, colour::LightGrey, colour::Black);
  std::string cells;  // cell i stands at column x + 1 + i
  for (int cell = 1; cell <= BarCells; ++cell) {
    cells.push_back(IsDarkCell(cell, percent) ? DarkShade : LightShade);
  }
  WriteAt(machine, x + 2, y, cells, colour::LightGreen, colour::Black);
  WriteAt(machine, x + 56, y, std::string{' ', Vertical}, colour::DarkGrey, colour::Black);
}

void DrawBottomEdge(Machine& machine, int x, int y, std::uint16_t percent) {
  WriteAt(machine, x, y, std::string{BottomLeft}, colour::DarkGrey, colour::Black);
  WriteAt(machine, x + 1, y, Lines(49) + BottomRight, colour::DarkGrey, colour::Black);
  std::string digits = IntToStr(percent);
  digits.insert(0, 3 - std::min<std::size_t>(digits.size(), 3), ' ');
  WriteAt(machine, x + 51, y, digits, colour::White, colour::Black);
  WriteAt(machine, x + 54, y, "%", percent == FullPercent ? colour::White : colour::LightGrey,
          colour::Black);
  WriteAt(machine, x + 55, y, std::string{BottomLeft, Horizontal, BottomRight}, colour::DarkGrey,
          colour::Black);
}

}  // namespace

// Column and row go to WriteAt unchanged: there is no clipping, a box past
// column 23 runs on into the next row, and cells beyond the end of the page
// are dropped, so a box placed below the page writes nothing there.
void ShowProgressMeter(Machine& machine, int column, int row, std::uint16_t percent,
                       std::string_view label) {
  percent = std::min(percent, FullPercent);
  label = label.substr(0, MaxLabelLength);
  DrawTopEdge(machine, column, row, label);
  DrawBar(machine, column, row + 1, percent);
  DrawBottomEdge(machine, column, row + 2, percent);
}

}  // namespace zobrix
