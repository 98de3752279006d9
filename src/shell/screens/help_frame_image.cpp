// The help frame: the usage screen's head over an empty white-on-black page.
#include "shell/screens/image_rows.h"
#include "shell/screens/logo_art.h"
#include "shell/screens/screen_image.h"

namespace zobrix {
namespace {

// Rows 8 to 25 are blank in white (F), the colour the help pages' text
// area starts from.
constexpr ImageRow HelpFrameRows[] = {
    /* 1 */ LogoArt[0],
    /* 2 */ LogoArt[1],
    /* 3 */ LogoArt[2],
    /* 4 */ LogoArt[3],
    /* 5 */ LogoArt[4],
    /* 6 */ VersionLine,
    /* 7 */ NoticeLine,
};

}  // namespace

const ScreenImage& HelpFrameImage() {
  static constexpr ScreenImage image = BuildScreenImage(HelpFrameRows, {"", "F"});
  return image;
}

}  // namespace zobrix
