// Host paths as the wide file functions take them: long ones with the
// \\?\ prefix, and the folder and name parts of a full path.
#pragma once

#include <string>

namespace zobrix::windows {

// The path as the system takes it: as it is (relative paths and '/'
// included) while it is short enough, else its full form with the long
// path prefix, which lifts the limit of 260 characters.
std::wstring SystemPathOf(const std::wstring& path);
// The full path (GetFullPathNameW) in the form SystemPathOf gives; empty
// when the system cannot make one (the error code set).
std::wstring FullSystemPath(const std::wstring& path);
// The folder of a full path, without a trailing separator; empty when the
// path has no name after its last separator.
std::wstring FolderOf(const std::wstring& full_path);
// A name in a folder, with one separator between.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
// The part after the last '\' or '/'.
std::wstring LastComponentOf(const std::wstring& path);

}  // namespace zobrix::windows
