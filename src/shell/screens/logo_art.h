// The program's logo, version line and notice line, shared by the three screen images.
#pragma once

#include <array>

#include "shell/screens/image_rows.h"

namespace zobrix {

// Five rows spelling ZOBRIX, columns 2 to 35 of the usage screen. Lit from
// the upper left: top bars and left strokes white, right strokes and the
// bottom row dark grey. Solid stems use the line character B3h.
constexpr std::array<ImageRow, 5> LogoArt = {{
    {"  _____ ___   ____  ____   _ __  __",  //
     "77FFFFF7FFF777FFFF77FFFF777F7FF77FF7"},
    {" |__  // _ \\ | __ \\| __ \\ | |\\ \\/ /",  //
     "7FFF77FF7F787F7FF78F7FF787F7F878F7F7"},
    {"   / /\xB3 \xB3 \xB3 \xB3\xB3  __/\xB3    / \xB3 \xB3 \\  /",  //
     "777F7FF7F7F7FF7777FF7777F7F7F7877F7"},
    {"  / /_\xB3 \xB3_\xB3 \xB3\xB3 \xB3__\\\xB3 \xB3\\ \\ \xB3 \xB3 /  \\",  //
     "77F7F7F7F7F7FF7F778F7F8787F7F7F7787"},
    {" /____|\\___/ |____/|_| \\_\\|_|/_/\\_\\",  //
     "788888888888788888888878888888888887"},
}};

// "ZOBRIX v1.0" in dark grey; the usage screen and the help frame show it
// from column 7.
constexpr ImageRow VersionLine = {"      ZOBRIX v1.0", "777777888888888887"};

// The notice under the logo, dark grey from column 6. It fits within the
// 33 cells of row 7 that the screen head copies.
constexpr ImageRow NoticeLine = {"     Game Boy ROM image utility",
                                 "77777888888888888888888888888887"};

// Rows 1 to 7 of the usage screen and the help frame.
constexpr std::array<ImageRow, 7> ScreenHeadRows = {LogoArt[0], LogoArt[1],  LogoArt[2], LogoArt[3],
                                                    LogoArt[4], VersionLine, NoticeLine};

}  // namespace zobrix
