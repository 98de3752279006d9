// The name of the work file in which every rewriting command builds its new
// image; the exit clean-up deletes it.
#pragma once

#include <string_view>

namespace zobrix {

// "C:\ZOBRIX", two bytes FFh, ".$$$": 15 bytes, in the root of the work
// drive. The platform gives each run a file of its own behind this name.
inline constexpr std::string_view WorkFilePath{"C:\\ZOBRIX\xFF\xFF.$$$", 15};

}  // namespace zobrix
