// A directory search on Windows: the folder's entries read with
// FindFirstFileExW, matched with the DOS wildcard rules, and the files
// found opened through the file system's quiet open.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/files/directory_search.h"
#include "platform/files/file.h"

namespace zobrix::windows {

// The quiet open for reading of a path: nothing when it cannot be opened.
using WindowsFileOpener = std::function<std::optional<File>(const std::string& host_path)>;

// The last component of the pattern is split off at its last '/' or '\'
// (or after the drive of "C:NAME"); the rest names the folder as the
// system takes it, the current one when there is none. Names are matched
// by the program itself (the system's own matching also looks at short
// 8.3 names), in UTF-8. Mask PlainFiles reports the files that are
// neither hidden, system nor a folder (the file's own attributes; Wine
// gives dot-names the hidden attribute, as a dot hides them on POSIX);
// AnyEntry every entry but "." and "..". A pattern without wildcards, or
// a literal search, looks at the one name. A missing folder is no match.
// TryOpenRead opens a name found in the folder searched through `open`.
DirectorySearch SearchWindowsDirectory(const std::string& pattern, std::uint8_t mask,
                                       NameMatch match, WindowsFileOpener open);

}  // namespace zobrix::windows
