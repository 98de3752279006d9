// Renders an 80x25 text page as an SVG picture: VGA palette, code page 437
// glyphs, the cursor as an underline. Used for the screenshots in docs/.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/screen/text_page.h"

namespace zobrix::tools {

// One text cell in the picture, in pixels; the picture is 800x500.
constexpr int SvgCellWidth = 10;
constexpr int SvgCellHeight = 20;

// The 16 text-mode colours of the VGA, by colour number.
inline constexpr std::array<std::string_view, 16> VgaPaletteHex = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

struct SvgCursor {
  bool visible = false;
  int column = 1;  // 1-based
  int row = 1;
};

// Renders 4000 bytes of character and attribute pairs, row after row.
// The same cells give the same bytes, always. A non-empty title becomes
// the picture's <title>.
std::string RenderCellsSvg(std::span<const std::uint8_t, PageBytes> cells, const SvgCursor& cursor,
                           std::string_view title = {});
// The colour page (segment B800h) with the page's cursor.
std::string RenderPageSvg(const TextPage& page, std::string_view title = {});

// Text with &, <, >, " and ' replaced by their entities.
std::string EscapeXml(std::string_view text);

}  // namespace zobrix::tools
