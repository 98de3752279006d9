// Drives and paths on Windows: the CD-ROM probe, the current directory,
// path expansion and the paths of devices, as the system itself knows them.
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

// A path as the system's file calls take it: as it is while it is shorter
// than MAX_PATH, else its full form with the "\\?\" prefix that lifts the
// limit ("\\?\UNC\" for a network path). Empty when the system cannot
// expand a long path.
std::wstring SystemPathOf(std::wstring_view path);

// The full path (GetFullPathNameW) in the form the file calls take it
// (SystemPathOf); empty when the system cannot make one (the error code
// set).
std::wstring FullSystemPath(const std::wstring& path);
// The folder of a full path, without a trailing separator but for a
// drive's root ("C:\"); empty when the path has no name after its last
// separator.
std::wstring FolderOf(const std::wstring& full_path);
// A name in a folder, with one separator between.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// True when the system takes the path for a device: a DOS device name
// (NUL, CON, PRN, AUX, COM1-9, LPT1-9) by the system's own rules (any
// letter case, an extension, a folder before it), or a path in the device
// namespace (\\.\ or \\?\) that leads to no folder of a drive, a share or
// a volume, such as \\.\NUL or \\.\COM1.
bool NamesDevice(const std::wstring& path);

}  // namespace zobrix::windows
