// Text put straight into a page's colour segment, as a command's screen
// would leave it, for the tests of what shows a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/screen/text_page.h"

namespace zobrix::testing {

// Each byte of text from column on, in one attribute; no wrapping.
inline void PutText(TextPage& page, int column, int row, std::string_view text,
                    std::uint8_t attribute = 0x07) {
  for (char c : text) {
    const std::uint8_t cell[2] = {static_cast<std::uint8_t>(c), attribute};
    page.Poke(ColourSegment, static_cast<std::size_t>(((row - 1) * PageColumns + column - 1) * 2),
              cell, 2);
    ++column;
  }
}

}  // namespace zobrix::testing
