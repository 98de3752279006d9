// Checks that a text page reaches a pipe and a terminal only as glyphs:
// shared by the fuzz targets that run whole commands.
#pragma once

#include <string>

#include "fuzz_support.h"
#include "platform/screen/text_page.h"
#include "support/terminal_screen.h"

namespace zobrix::fuzz {

// The pipe text holds glyphs and line ends only; the terminal bytes are
// glyphs and our own sequences only and leave every cell showing the glyph
// of its byte, the cursor where the page has it and the colours reset.
inline void RequirePageShownAsGlyphs(const TextPage& page) {
  const std::string problem = testing::FindPageDisplayProblem(page);
  if (!problem.empty()) Fail("the page reaches the display as more than glyphs:", problem);
}

}  // namespace zobrix::fuzz
