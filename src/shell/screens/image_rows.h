// Builds a screen image from readable rows: per row its text and its colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "shell/screens/screen_image.h"
#include "text/hex_digits.h"

namespace zobrix {

// One row of an image as written in the source: the text (code page 437
// bytes, padded with blanks to 80 cells) and the foreground colour of each
// cell as one hex digit. The last digit of the colours runs on to column 80,
// so a blank row needs only one digit. Every background is black. indent
// puts that many light grey blanks before both, so that one piece of art
// can stand at different columns.
struct ImageRow {
  std::string_view text;
  std::string_view colours;
  std::size_t indent = 0;
};

constexpr std::uint8_t BlankCellColour = 0x07;

// The same row moved columns further right.
constexpr ImageRow Indented(ImageRow row, std::size_t columns) {
  row.indent += columns;
  return row;
}

// The colour of a digit of a row's colours. Reached only while the image
// is built at compile time: a bad digit is then a compile error.
constexpr std::uint8_t ColourOfDigit(char digit) {
  const int value = HexDigitValue(digit);
  if (value < 0) throw "colour digit must be 0-9 or A-F";
  return static_cast<std::uint8_t>(value);
}

// Combines the rows into the 4000-byte page; the rows below the last one
// given are blank rows. Meant for constant evaluation, so that a row longer
// than the screen or a wrong digit stops the build.
constexpr ScreenImage BuildScreenImage(std::span<const ImageRow> rows, ImageRow blank = {"", "7"}) {
  if (rows.size() > PageRows) throw "more rows than the page has";
  ScreenImage image{};
  for (std::size_t row = 0; row < PageRows; ++row) {
    const ImageRow& source = row < rows.size() ? rows[row] : blank;
    if (source.indent + source.text.size() > PageColumns) throw "row text wider than 80 columns";
    if (source.colours.empty() || source.indent + source.colours.size() > PageColumns) {
      throw "row colours must hold 1 to 80 digits";
    }
    for (std::size_t column = 0; column < PageColumns; ++column) {
      const std::size_t offset = (row * PageColumns + column) * 2;
      if (column < source.indent) {
        image[offset] = ' ';
        image[offset + 1] = BlankCellColour;
        continue;
      }
      const std::size_t cell = column - source.indent;
      const char glyph = cell < source.text.size() ? source.text[cell] : ' ';
      const char digit =
          cell < source.colours.size() ? source.colours[cell] : source.colours.back();
      image[offset] = static_cast<std::uint8_t>(glyph);
      image[offset + 1] = ColourOfDigit(digit);
    }
  }
  return image;
}

}  // namespace zobrix
