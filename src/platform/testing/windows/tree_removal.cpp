// Removal of a test's folder on Windows that never follows a link: a
// reparse point (a symbolic link or a junction) is removed as itself.
#include "platform/testing/tree_removal.h"

#include <windows.h>

#include <vector>

#include "platform/windows/drives.h"
#include "platform/windows/wide_text.h"

namespace zobrix {

namespace {

std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(windows::SystemPathOf(folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

void RemoveEntry(const std::wstring& path) {
  const std::wstring system_path = windows::SystemPathOf(path);
  const DWORD attributes = ::GetFileAttributesW(system_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Read-only stops a deletion on Windows; it is the entry's own
  // attribute, even on a link.
  ::SetFileAttributesW(system_path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (folder && !link) {
    for (const std::wstring& name : NamesIn(path)) RemoveEntry(path + L"\\" + name);
  }
  if (folder) {
    ::RemoveDirectoryW(system_path.c_str());
  } else {
    ::DeleteFileW(system_path.c_str());
  }
}

}  // namespace

void RemoveTree(const std::string& path) {
  RemoveEntry(windows::WideFromUtf8(path));
}

}  // namespace zobrix
