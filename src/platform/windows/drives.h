// Drives and paths on Windows: the CD-ROM probe, the current directory and
// path expansion, as the system itself knows them.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace zobrix::windows {

// The CD-ROM drives as MSCDEX reports them: the first drive the system
// calls a CD-ROM drive and how many there are (count 0: none). Drives that
// are not consecutive are still counted, as MSCDEX counts them.
CdromDrives QueryWindowsCdromDrives();

// The current directory as the system reports it, in UTF-8, e.g.
// "C:\Users\Ann\Roms" ("C:\" in a root). Throws IoError when it cannot.
std::string WindowsCurrentDirectory();

// The full form of a path with its drive letter, as the system expands it
// (relative to the current directory, or to the drive's own for "D:NAME"),
// backslashes only and ASCII letters in upper case: "C:\USERS\ANN\GAME.GB".
// A network path keeps its form ("\\SERVER\SHARE\GAME.GB"); the "\\?\"
// prefix of a long path is left out. Empty when the system cannot expand it.
std::string ExpandWindowsPath(const std::string& path);

// The full path as the system makes it (GetFullPathNameW); empty when it
// makes none (the error code set).
std::wstring FullPathOf(const std::wstring& path);

// A path as the system's file calls take it: as it is while it is shorter
// than MAX_PATH, else its full form with the "\\?\" prefix that lifts the
// limit ("\\?\UNC\" for a network path). Empty when the system cannot
// expand a long path.
std::wstring SystemPathOf(std::wstring_view path);

}  // namespace zobrix::windows
