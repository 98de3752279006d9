// The information screen template: logo, the lit frame and its labels.
#include "shell/screens/image_rows.h"
#include "shell/screens/logo_art.h"
#include "shell/screens/screen_image.h"

namespace zobrix {
namespace {

// The logo stands 22 columns further right than on the usage screen, from
// column 24; the notice line stands below the frame from column 24 too.
constexpr std::size_t LogoShift = 22;
constexpr std::size_t NoticeShift = 18;

// The colours of the label rows from the frame's left side at column 17
// on: the left side is lit by the top-left corner on rows 11 and 12, the
// right side by the bottom-right corner on rows 20 and 21.
constexpr std::size_t FrameIndent = 16;
constexpr std::string_view LitLeft = "7777FFFFFFFFFFFFF77777777777777777777777777777787";
constexpr std::string_view Unlit = "8777FFFFFFFFFFFFF77777777777777777777777777777787";
constexpr std::string_view LitRight = "8777FFFFFFFFFFFFF77777777777777777777777777777777";

// Colours: 7 light grey, 8 dark grey, F white. The frame is dark grey, lit
// at its top-left and bottom-right corners; the values go from column 35.
// Rows 24 and 25 are blank.
constexpr ImageRow InfoRows[] = {
    /* 1 */ {"", "7"},
    /* 2 */ {"", "7"},
    /* 3 */ {"", "7"},
    /* 4 */ Indented(LogoArt[0], LogoShift),
    /* 5 */ Indented(LogoArt[1], LogoShift),
    /* 6 */ Indented(LogoArt[2], LogoShift),
    /* 7 */ Indented(LogoArt[3], LogoShift),
    /* 8 */ Indented(LogoArt[4], LogoShift),
    /* 9 */ Indented(VersionLine, LogoShift),
    /* 10 */
    {"                \xC9\xCD\xCD\xCD"  // 17 double corner, 18-20 double line
     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"  // 21-40
     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"  // 41-60
     "\xC4\xC4\xC4\xBF",  // 61-63, 64 single corner
     "7777777777777777FF77778888888888888888888888888888888888888888887"},
    /* 11 */ {"\xBA   Filename    :                              \xB3", LitLeft, FrameIndent},
    /* 12 */ {"\xB3   Game Name   :                              \xB3", LitLeft, FrameIndent},
    /* 13 */ {"\xB3   ROM Size    :                              \xB3", Unlit, FrameIndent},
    /* 14 */ {"\xB3   ROM Type    :                              \xB3", Unlit, FrameIndent},
    /* 15 */ {"\xB3   SRAM Size   :                              \xB3", Unlit, FrameIndent},
    /* 16 */ {"\xB3   Licensee    :                              \xB3", Unlit, FrameIndent},
    /* 17 */ {"\xB3   Version     :                              \xB3", Unlit, FrameIndent},
    /* 18 */ {"\xB3   Header      :                              \xB3", Unlit, FrameIndent},
    /* 19 */ {"\xB3   Checksum C. :                              \xB3", Unlit, FrameIndent},
    /* 20 */ {"\xB3   Checksum    :                              \xB3", LitRight, FrameIndent},
    /* 21 */ {"\xB3   Language    :                              \xBA", LitRight, FrameIndent},
    /* 22 */
    {"                \xC0"  // 17 single corner
     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"  // 18-37
     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"  // 38-57
     "\xC4\xC4\xC4\xCD\xCD\xCD\xBC",  // 58-60, 61-63 double line, 64 double corner
     "77777777777777778888888888888888888888888888888888888888887777FF7"},
    /* 23 */ Indented(NoticeLine, NoticeShift),
};

}  // namespace

const ScreenImage& InfoScreenImage() {
  static constexpr ScreenImage image = BuildScreenImage(InfoRows);
  return image;
}

}  // namespace zobrix
