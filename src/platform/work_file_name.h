// The DOS name of the program's one work file, the same on every host.
#pragma once

#include <string_view>

namespace zobrix {

// The work file's name in the root of the work drive; every other name
// there is a file like any other.
inline constexpr std::string_view WorkFileDosName{"ZOBRIX\xFF\xFF.$$$", 12};

// True for the work file's name (in any letter case, as on DOS).
bool IsWorkFileDosName(std::string_view dos_file_name);

}  // namespace zobrix
