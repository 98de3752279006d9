// The full form of a destination's path and its folder.
#include "platform/windows/system_paths.h"


#include "platform/windows/drives.h"

namespace zobrix::windows {

namespace {

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

}  // namespace

std::wstring FullSystemPath(const std::wstring& path) {
  const std::wstring full = FullPathOf(path);
  return full.empty() ? full : SystemPathOf(full);
}

std::wstring FolderOf(const std::wstring& full_path) {
  std::size_t end = full_path.size();
  if (end == 0 || IsSeparator(full_path[end - 1])) return {};
  while (end > 0 && !IsSeparator(full_path[end - 1])) --end;
  if (end == 0) return {};
  std::wstring folder = full_path.substr(0, end - 1);
  // The root of a drive keeps its separator ("C:\").
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  return folder;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || IsSeparator(folder.back())) return folder + name;
  return folder + L"\\" + name;
}

}  // namespace zobrix::windows
