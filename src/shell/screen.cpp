// Direct video writes, cursor shapes and screen image copies.
#include "shell/screen.h"

#include <vector>

namespace zobrix {

void WriteAt(Machine& machine, int column, int row, std::string_view text, std::uint8_t foreground,
             std::uint8_t background) {
  if (text.empty()) return;
  const std::uint16_t segment = machine.VideoModeByte() == 7 ? MonoSegment : ColourSegment;
  const long offset =
      ((static_cast<long>(row) - 1) * machine.ColumnCount() + (static_cast<long>(column) - 1)) * 2;
  if (offset < 0) return;
  const auto attribute = static_cast<std::uint8_t>(background * 16 + foreground);
  std::vector<std::uint8_t> cells;
  cells.reserve(text.size() * 2);
  for (char c : text) {
    cells.push_back(static_cast<std::uint8_t>(c));
    cells.push_back(attribute);
  }
  machine.PokeVideo(segment, static_cast<std::size_t>(offset), cells.data(), cells.size());
}

void WriteGlyphs(Machine& machine, std::string_view text) {
  constexpr char Backspace = '\x08';
  for (;;) {
    const std::size_t stop = text.find(Backspace);
    machine.Write(text.substr(0, stop));
    if (stop == std::string_view::npos) return;
    // The console takes a backspace as a cursor move: a blank goes in its
    // place and its glyph is put into the cell the blank took. A blank in
    // the bottom row's last cell has scrolled up with the page.
    const int column = machine.CursorColumn();
    const int row = machine.CursorRow();
    machine.Write(" ");
    const int shown_row = (column == PageColumns && row == PageRows) ? row - 1 : row;
    const std::uint16_t segment = machine.VideoModeByte() == 7 ? MonoSegment : ColourSegment;
    const std::uint8_t cell[2] = {static_cast<std::uint8_t>(Backspace),
                                  machine.page().text_attribute()};
    const auto offset =
        static_cast<std::size_t>(((shown_row - 1) * PageColumns + (column - 1)) * 2);
    machine.PokeVideo(segment, offset, cell, sizeof cell);
    text.remove_prefix(stop + 1);
  }
}

void CursorOn(Machine& machine) {
  machine.SetCursorType(VisibleCursorType);
}

void CursorOff(Machine& machine) {
  machine.SetCursorType(HiddenCursorType);
}

void ShowScreenImage(Machine& machine, const ScreenImage& image) {
  machine.PokeVideo(ColourSegment, 0, image.data(), image.size());
}

void ShowScreenHead(Machine& machine, const ScreenImage& image) {
  machine.PokeVideo(ColourSegment, 0, image.data(), ScreenHeadBytes);
}

}  // namespace zobrix
