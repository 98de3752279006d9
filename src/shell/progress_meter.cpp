// The framed progress bar: label in the top edge, shaded bar, percentage in
// the bottom edge, all written straight into video memory.
#include "shell/progress_meter.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "platform/screen/text_page.h"
#include "shell/screen.h"

namespace zobrix {
namespace {

// The box is drawn in code page 437's single lines (DA, BF, C0, D9 the
// corners, C4 and B3 the sides), the bar in its dark and light shades.
constexpr char Horizontal = '\xC4';
constexpr char DarkShade = '\xB2';
constexpr char LightShade = '\xB0';

constexpr std::uint16_t FullPercent = 100;
constexpr std::size_t MaxLabelLength = 50;
constexpr int BarCells = 55;  // the last one lies under the blank before the right side

constexpr int BoxWidth = 58;

// Runs of one character, cut to length: the meter is drawn after every
// block, so its rows are put together without building strings.
template <char C, std::size_t N>
constexpr std::array<char, N> RunOf() {
  std::array<char, N> run{};
  run.fill(C);
  return run;
}
constexpr auto HorizontalRun = RunOf<Horizontal, 51>();
constexpr auto DarkRun = RunOf<DarkShade, BarCells>();
constexpr auto LightRun = RunOf<LightShade, BarCells>();

template <std::size_t N>
std::string_view Cut(const std::array<char, N>& run, std::size_t count) {
  return std::string_view(run.data(), std::min(count, N));
}

// One row of the box, gathered as cells and written into video memory in
// one piece: the meter is redrawn after every copied block, and one write
// per row costs far less than one per piece. The pieces cover the row's 58
// cells from left to right (a later piece may cover a cell again), so the
// cells that reach the page are those that WriteAt would leave there.
class MeterRow {
 public:
  MeterRow(Machine& machine, int column, int row) : machine_(machine), column_(column), row_(row) {}

  // One piece: the parts' text one after the other at column x + offset,
  // in colour on black.
  void Put(int offset, std::initializer_list<std::string_view> parts, std::uint8_t colour) {
    auto cell = static_cast<std::size_t>(offset);
    for (std::string_view part : parts) {
      for (const char c : part) {
        cells_[2 * cell] = static_cast<std::uint8_t>(c);
        cells_[2 * cell + 1] = colour;  // background 0
        ++cell;
      }
    }
    piece_starts_[piece_count_++] = offset;
  }
  // Writes the row where WriteAt would. WriteAt drops a piece that starts
  // before the page (a box placed above it); the pieces from the first one
  // that starts on the page cover the rest of the row, so it goes out in
  // one write from there.
  void Draw() const {
    const std::uint16_t segment = machine_.VideoModeByte() == 7 ? MonoSegment : ColourSegment;
    for (std::size_t i = 0; i < piece_count_; ++i) {
      const auto cell = static_cast<std::size_t>(piece_starts_[i]);
      const long offset = OffsetOf(column_ + piece_starts_[i]);
      if (offset < 0) continue;
      machine_.PokeVideo(segment, static_cast<std::size_t>(offset), cells_.data() + 2 * cell,
                         cells_.size() - 2 * cell);
      return;
    }
  }

 private:
  // The byte offset of a cell in video memory, as WriteAt computes it.
  long OffsetOf(int column) const {
    return ((static_cast<long>(row_) - 1) * machine_.ColumnCount() +
            (static_cast<long>(column) - 1)) *
           2;
  }

  Machine& machine_;
  int column_;
  int row_;
  // Left unset: the pieces of every row cover all its cells, and the row
  // is built afresh for every redraw.
  std::array<std::uint8_t, 2 * BoxWidth> cells_;
  std::array<int, 8> piece_starts_;
  std::size_t piece_count_ = 0;
};

void DrawTopEdge(MeterRow& row, std::string_view label) {
  row.Put(0, {"\xDA\xC4\xBF "}, colour::LightGrey);
  row.Put(4, {label}, colour::White);
  // Always drawn up to column x + 57, so a shorter label leaves no trace of
  // a longer one.
  row.Put(4 + static_cast<int>(label.size()),
          {" \xDA", Cut(HorizontalRun, 51 - label.size()), "\xBF"}, colour::LightGrey);
}

void DrawBar(MeterRow& row, std::uint16_t percent) {
  row.Put(0, {"\xB3 "}, colour::LightGrey);
  // Cell i (from 1) stands at column x + 1 + i. It is dark once percent
  // passes i * 100 / 55, in whole numbers 11 * percent > 20 * i: the cells
  // up to (11 * percent - 1) / 20.
  const int dark = percent == 0 ? 0 : std::min(BarCells, (11 * percent - 1) / 20);
  row.Put(2, {Cut(DarkRun, dark), Cut(LightRun, BarCells - dark)}, colour::LightGreen);
  row.Put(56, {" \xB3"}, colour::DarkGrey);
}

void DrawBottomEdge(MeterRow& row, std::uint16_t percent) {
  row.Put(0, {"\xC0"}, colour::DarkGrey);
  row.Put(1, {Cut(HorizontalRun, 49), "\xD9"}, colour::DarkGrey);
  // percent is at most 100: three digits, right-aligned.
  const char digits[] = {percent >= 100 ? static_cast<char>('0' + percent / 100) : ' ',
                         percent >= 10 ? static_cast<char>('0' + percent / 10 % 10) : ' ',
                         static_cast<char>('0' + percent % 10)};
  row.Put(51, {std::string_view(digits, sizeof digits)}, colour::White);
  row.Put(54, {"%"}, percent == FullPercent ? colour::White : colour::LightGrey);
  row.Put(55, {"\xC0\xC4\xD9"}, colour::DarkGrey);
}

}  // namespace

std::uint16_t ProgressPercent(std::uint64_t done, std::uint64_t total) {
  constexpr std::uint16_t LargestPercent = std::numeric_limits<std::uint16_t>::max();
  if (total == 0) return done == 0 ? 0 : LargestPercent;
  // Rounding half up: floor(x + 1/2) = floor((floor(2x) + 1) / 2), the
  // doubled percentage 2x in 128 bits so that nothing overflows.
  const unsigned __int128 doubled = static_cast<unsigned __int128>(done) * 200 / total;
  const unsigned __int128 percent = (doubled + 1) / 2;
  return percent > LargestPercent ? LargestPercent : static_cast<std::uint16_t>(percent);
}

// Column and row go to WriteAt unchanged: there is no clipping, a box past
// column 23 runs on into the next row, and cells beyond the end of the page
// are dropped, so a box placed below the page writes nothing there.
void ShowProgressMeter(Machine& machine, int column, int row, std::uint16_t percent,
                       std::string_view label) {
  percent = std::min(percent, FullPercent);
  label = label.substr(0, MaxLabelLength);
  MeterRow top(machine, column, row);
  DrawTopEdge(top, label);
  top.Draw();
  MeterRow bar(machine, column, row + 1);
  DrawBar(bar, percent);
  bar.Draw();
  MeterRow bottom(machine, column, row + 2);
  DrawBottomEdge(bottom, percent);
  bottom.Draw();
}

}  // namespace zobrix
