// The help frame: the usage screen's head over an empty white-on-black page.
#include "shell/screens/image_rows.h"
#include "shell/screens/logo_art.h"
#include "shell/screens/screen_image.h"

namespace zobrix {

const ScreenImage& HelpFrameImage() {
  // Rows 8 to 25 are blank in white (F), the colour the help pages' text
  // area starts from.
  static constexpr ScreenImage image = BuildScreenImage(ScreenHeadRows, {"", "F"});
  return image;
}

}  // namespace zobrix
