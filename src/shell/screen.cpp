/*
 * Puts text on the screen by two routes. WriteAt and the two image copies store character and
 * attribute pairs straight into video memory, while WriteInColours goes through the console and
 * changes its foreground colour from run to run. WriteAt picks its segment by the video mode; the
 * image copies use the colour page whatever the mode.
 */
#include "shell/screen.h"

#include <algorithm>
#include <vector>

#include "text/hex_digits.h"

namespace zobrix {

void WriteAt(Machine& machine, int column, int row, std::string_view text, std::uint8_t foreground,
             std::uint8_t background) {
  if (text.empty()) return;
  const std::uint16_t segment = machine.VideoModeByte() == 7 ? MonoSegment : ColourSegment;
  const long offset =
      ((static_cast<long>(row) - 1) * machine.ColumnCount() + (static_cast<long>(column) - 1)) * 2;
  // Catches only starts before the page; row 2, column 0 of 80 gives 158, the last cell of row 1.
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

void WriteInColours(Machine& machine, std::string_view text, std::string_view colours) {
  for (std::size_t at = 0; at < text.size();) {
    // The last run finds no other digit and gets npos, so min ends it at the text's end; colours
    // shorter than the text run on.
    const std::size_t end = std::min(colours.find_first_not_of(colours[at], at), text.size());
    machine.SetForeground(static_cast<std::uint8_t>(HexDigitValue(colours[at])));
    machine.Write(text.substr(at, end - at));
    at = end;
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
