// What a test reads back from the disk on its own: a file's bytes, its
// attributes, the names in a folder, and a file's bytes written directly.
#pragma once

#include <windows.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zobrix::testing {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::wstring& path);
// Creates or replaces the file with these bytes; false on failure.
bool WriteWholeFile(const std::wstring& path, std::string_view bytes);
// The system's attribute word (INVALID_FILE_ATTRIBUTES when missing).
DWORD AttributesOfPath(const std::wstring& path);
// Every name in a folder but "." and "..".
std::set<std::wstring> NamesInFolder(const std::wstring& folder);
// The names of replacement temporary files in a folder.
std::set<std::wstring> TemporaryFilesIn(const std::wstring& folder);
// UTF-8 for a wide path, as the program names files.
std::string Utf8Path(const std::wstring& path);

}  // namespace zobrix::testing
