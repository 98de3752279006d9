// Quiet removal of files that a run left behind, through a handle on the
// file itself so that a link is never followed.
#pragma once

#include <windows.h>

#include <string>

namespace zobrix::windows {

// Marks the open file for deletion (read-only ones too: the attribute is
// cleared first); it goes when its last handle closes. The handle needs
// DELETE, FILE_READ_ATTRIBUTES and FILE_WRITE_ATTRIBUTES access. False
// when the system refuses.
bool DeleteThroughHandle(HANDLE file);

// Deletes the file under the path; a link (reparse point) is deleted as
// itself, never what it points to, and a folder is left alone. False when
// the file is not there or cannot be deleted now.
bool DeleteFileNotFollowed(const std::wstring& path);

}  // namespace zobrix::windows
