// The usage screen: logo, usage line and the list of commands.
#include "shell/screens/image_rows.h"
#include "shell/screens/logo_art.h"
#include "shell/screens/screen_image.h"

namespace zobrix {
namespace {

// Colours: 7 light grey, 8 dark grey, A light green, F white. Rows 20 to 25
// are blank.
constexpr ImageRow UsageRows[] = {
    /* 1 */ LogoArt[0],
    /* 2 */ LogoArt[1],
    /* 3 */ LogoArt[2],
    /* 4 */ LogoArt[3],
    /* 5 */ LogoArt[4],
    /* 6 */ VersionLine,
    /* 7 */ NoticeLine,
    /* 8 */ {"", "7"},
    /* 9 */
    {"Usage: ZOBRIX [command] [input file] [output file]",
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA7"},
    /* 10 */ {"", "7"},
    /* 11 */ {"<commands>:", "FFFFFFFFFFF7"},
    /* 12 */
    {"   i : Show cartridge Information",  //
     "777A777777777777777777F7777777777"},
    /* 13 */
    {"   r : Remove Smart Card header",  //
     "777A777F77777777777777777777777"},
    /* 14 */
    {"   a : Add Smart Card header",  //
     "777A777F77777777777777777777"},
    /* 15 */
    {"   p : IPS Patch Rom",  //
     "777A7777F77777777777"},
    /* 16 */
    {"   c : Checksum Repair",  //
     "777A777F77777777777777"},
    /* 17 */
    {"   l : Create Listing",  //
     "777A7777777777F777777"},
    /* 18 */
    {"   e : Rename Rom Name",  //
     "777A7777F7777777777777"},
    /* 19 */
    {"   ? : Show help on options",  //
     "777A77777777FFFF77777777777"},
};

}  // namespace

// BuildScreenImage turns each text character and its colour digit into two neighbouring bytes and
// fills the rows below the table with light grey blanks. On row 12 the fourth digit, A, colours
// the command letter i: it becomes 0x0A at byte (11 * 80 + 3) * 2 + 1 = 1767.
const ScreenImage& UsageScreenImage() {
  // Built at compile time, so a row over 80 columns or a wrong digit stops the build; static
  // storage keeps the returned reference valid after the call.
  static constexpr ScreenImage image = BuildScreenImage(UsageRows);
  return image;
}

}  // namespace zobrix
