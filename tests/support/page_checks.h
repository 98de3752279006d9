// Checks and marks on the test machine's text page.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/testing/test_machine.h"
#include "shell/screens/screen_image.h"

namespace zobrix::testing {

// True when the page's first rows hold the screen head of the image.
inline bool ScreenHeadIs(const TestMachine& m, const ScreenImage& image) {
  return std::memcmp(m.page().Segment(ColourSegment).data(), image.data(), ScreenHeadBytes) == 0;
}

// Marks every cell with the glyph and attribute, so that a test can tell
// which cells were written after it.
inline void MarkPage(TestMachine& m, std::uint8_t glyph, std::uint8_t attribute) {
  std::array<std::uint8_t, PageBytes> marks;
  for (std::size_t i = 0; i < marks.size(); i += 2) {
    marks[i] = glyph;
    marks[i + 1] = attribute;
  }
  m.PokeVideo(ColourSegment, 0, marks.data(), marks.size());
}

}  // namespace zobrix::testing
