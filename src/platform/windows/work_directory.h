// The work drive's folder on Windows: where it is, and making it.
#pragma once

#include <string>

namespace zobrix::windows {

// %LOCALAPPDATA%\zobrix, in UTF-8; a value that is no absolute path is
// ignored, and then %USERPROFILE%\AppData\Local\zobrix is taken (or the
// system's own local application data folder when that is no absolute
// path either).
std::string WindowsWorkDirectory();

// True for "X:\..." and "\\server\..." (also "\\?\..."): a path that means
// the same folder whatever the current drive and directory.
bool IsAbsoluteWindowsPath(std::wstring_view path);

// Creates the folder and its missing parents. Throws IoError naming the
// folder with the DOS error of the system's reason when it cannot be made
// or is no folder (a file in its place).
void MakeWindowsWorkDirectory(const std::string& directory);

}  // namespace zobrix::windows
