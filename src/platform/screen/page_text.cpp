// Writing the text page as plain text.
#include "platform/screen/page_text.h"

#include "platform/screen/cp437.h"

namespace zobrix {

namespace {

// The last column of a row that holds a non-blank cell, or 0.
int LastNonBlankColumn(const TextPage& page, int row) {
  for (int column = PageColumns; column >= 1; --column) {
    if (!IsBlankGlyph(page.CharAt(column, row))) return column;
  }
  return 0;
}

}  // namespace

std::string RenderPageAsText(const TextPage& page) {
  int last_row = 0;
  for (int row = 1; row <= PageRows; ++row) {
    if (LastNonBlankColumn(page, row) > 0) last_row = row;
  }
  std::string text;
  for (int row = 1; row <= last_row; ++row) {
    const int last_column = LastNonBlankColumn(page, row);
    for (int column = 1; column <= last_column; ++column) {
      text += Cp437Glyph(page.CharAt(column, row));
    }
    text.push_back('\n');
  }
  return text;
}

}  // namespace zobrix
