// A full 80x25 text page prepared as data: 4000 bytes of character and
// attribute pairs, row after row.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen/text_page.h"

namespace zobrix {

using ScreenImage = std::array<std::uint8_t, PageBytes>;

constexpr std::size_t ScreenHeadBytes = 1026;

// The usage screen, the information screen template and the help frame.
const ScreenImage& UsageScreenImage();
const ScreenImage& InfoScreenImage();
const ScreenImage& HelpFrameImage();

}  // namespace zobrix
