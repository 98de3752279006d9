// The names of the program's own files in the work drive, the same on
// every host: the DOS name of its one work file and the lock files named by
// a file's identity through which one user's runs take turns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zobrix {

// The work file's name in the root of the work drive; every other name
// there is a file like any other.
inline constexpr std::string_view WorkFileDosName{"ZOBRIX\xFF\xFF.$$$", 12};

// True for the work file's name (in any letter case, as on DOS).
bool IsWorkFileDosName(std::string_view dos_file_name);

// The lock file of the file with this device and inode (or volume serial
// and file index): "file.<16 hex digits>.<16 hex digits>.lock".
std::string InputLockFileName(std::uint64_t device, std::uint64_t inode);
// True for such a name, lower-case hex digits as InputLockFileName writes.
bool IsInputLockName(std::string_view name);

}  // namespace zobrix
