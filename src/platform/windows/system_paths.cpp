// The full form of a destination's path and its folder.
#include "platform/windows/system_paths.h"

#include <windows.h>

#include "platform/dos/dos_pattern.h"
#include "platform/windows/drives.h"

namespace zobrix::windows {

std::wstring FullSystemPath(const std::wstring& path) {
  DWORD size = MAX_PATH;
  for (;;) {
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0) return {};
    if (length < size) {
      full.resize(length);
      return SystemPathOf(full);
    }
    // A buffer too small makes the call return the size it needs, terminator included: a path of
    // 300 characters gives 301, and the next round, with 302, gets 300.
    size = length + 1;
  }
}

std::wstring FolderOf(const std::wstring& full_path) {
  std::size_t end = full_path.size();
  if (end == 0 || IsSeparator(full_path[end - 1])) return {};
  while (end > 0 && !IsSeparator(full_path[end - 1])) --end;
  if (end == 0) return {};
  // end is just past the last separator, which is dropped here: "C:\work\a.txt" has end 8 and
  // gives "C:\work", "C:\a.txt" has end 3 and gives "C:".
  std::wstring folder = full_path.substr(0, end - 1);
  // The root of a drive keeps its separator ("C:\").
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  return folder;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  // An empty folder adds no separator, which would turn the name into a path from the root.
  if (folder.empty() || IsSeparator(folder.back())) return folder + name;
  return folder + L"\\" + name;
}

}  // namespace zobrix::windows
