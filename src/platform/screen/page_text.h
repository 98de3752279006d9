// The text page as plain text, for a pipe or a file.
#pragma once

#include <string>

#include "platform/screen/text_page.h"

namespace zobrix {

// The colour page as text, so that scripts can read every screen: rows 1
// to the last row with a non-blank cell, trailing blanks removed, every
// byte as its code page 437 glyph in UTF-8, each row ended by "\n".
std::string RenderPageAsText(const TextPage& page);

}  // namespace zobrix
