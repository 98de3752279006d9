// The help frame: the usage screen's head over an empty white-on-black page.
#include "shell/screens/image_rows.h"
#include "shell/screens/logo_art.h"
#include "shell/screens/screen_image.h"

namespace zobrix {
namespace {

// Rows 8 to 25 are blank in white (F), the colour the help pages' text
// area starts from.
constexpr ImageRows HelpFrameRows = {{
    /* 1 */ LogoArt[0],
    /* 2 */ LogoArt[1],
    /* 3 */ LogoArt[2],
    /* 4 */ LogoArt[3],
    /* 5 */ LogoArt[4],
    /* 6 */ VersionLine,
    /* 7 */ NoticeLine,
    /* 8 */ {"", "F"},
    /* 9 */ {"", "F"},
    /* 10 */ {"", "F"},
    /* 11 */ {"", "F"},
    /* 12 */ {"", "F"},
    /* 13 */ {"", "F"},
    /* 14 */ {"", "F"},
    /* 15 */ {"", "F"},
    /* 16 */ {"", "F"},
    /* 17 */ {"", "F"},
    /* 18 */ {"", "F"},
    /* 19 */ {"", "F"},
    /* 20 */ {"", "F"},
    /* 21 */ {"", "F"},
    /* 22 */ {"", "F"},
    /* 23 */ {"", "F"},
    /* 24 */ {"", "F"},
    /* 25 */ {"", "F"},
}};

}  // namespace

const ScreenImage& HelpFrameImage() {
  static constexpr ScreenImage image = BuildScreenImage(HelpFrameRows);
  return image;
}

}  // namespace zobrix
