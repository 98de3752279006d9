// The full form of a destination's path and its folder, as a replacement
// beside it needs them.
#pragma once

#include <string>

namespace zobrix::windows {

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

}  // namespace zobrix::windows
