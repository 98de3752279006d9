// Host paths in the form the wide file functions take them.
#include "platform/windows/system_paths.h"

#include <windows.h>

#include <string_view>

namespace zobrix::windows {

namespace {

// The longest path that needs no prefix: a folder's limit (MAX_PATH less
// room for an 8.3 name), so that a file made in it fits too.
constexpr std::size_t LongestPlainPath = MAX_PATH - 12;

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

std::wstring FullPathOf(const std::wstring& path) {
  DWORD size = MAX_PATH;
  for (;;) {
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0) return {};
    if (length < size) {
      full.resize(length);
      return full;
    }
    size = length + 1;
  }
}

// The full path with the prefix that lifts the length limit.
std::wstring WithLongPrefix(const std::wstring& full) {
  const std::wstring_view view(full);
  if (view.substr(0, 4) == L"\\\\?\\" || view.substr(0, 4) == L"\\\\.\\") return full;
  if (view.substr(0, 2) == L"\\\\") return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

std::wstring SystemPathOf(const std::wstring& path) {
  if (path.size() < LongestPlainPath / 2) return path;
  const std::wstring full = FullPathOf(path);
  if (full.empty() || full.size() < LongestPlainPath) return path;
  return WithLongPrefix(full);
}

std::wstring FullSystemPath(const std::wstring& path) {
  const std::wstring full = FullPathOf(path);
  if (full.empty() || full.size() < LongestPlainPath) return full;
  return WithLongPrefix(full);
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

std::wstring LastComponentOf(const std::wstring& path) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return path.substr(start);
}

}  // namespace zobrix::windows
