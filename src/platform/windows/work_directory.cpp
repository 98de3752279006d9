// Where the work drive's folder lies, and its creation.
#include "platform/windows/work_directory.h"

#include <shlobj.h>
#include <windows.h>

#include <string_view>

#include "platform/dos/dos_pattern.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_errors.h"

namespace zobrix::windows {

namespace {

// Deeper than any folder a path of 32767 characters can hold.
constexpr int DeepestParent = 16384;

std::wstring EnvironmentValue(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

// The folder without the separators at its end, but a drive's root keeps
// its own.
std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 3 && IsSeparator(path.back())) path.pop_back();
  return path;
}

std::wstring InFolder(const std::wstring& folder, std::wstring_view name) {
  std::wstring path = WithoutTrailingSeparators(folder);
  if (path.empty() || !IsSeparator(path.back())) path += L'\\';
  return path += name;
}

std::wstring SystemLocalApplicationData() {
  wchar_t folder[MAX_PATH] = {};
  if (::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) !=
      S_OK) {
    return {};
  }
  return folder;
}

// The folder a path lies in; empty for a root.
std::wstring ParentOf(std::wstring_view path) {
  while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring_view::npos || separator == 0) return {};
  std::wstring parent(path.substr(0, separator));
  if (parent.back() == L':') parent += L'\\';
  // "\\server" and "\\?" are no folders of their own.
  if (parent.size() >= 2 && IsSeparator(parent[0]) && IsSeparator(parent[1]) &&
      parent.find_first_of(L"\\/", 2) == std::wstring::npos) {
    return {};
  }
  return parent;
}

// Makes the folder, its missing parents first; 0 or the system's error.
DWORD MakeFolder(const std::wstring& path, int depth) {
  if (::CreateDirectoryW(path.c_str(), nullptr)) return 0;
  DWORD error = ::GetLastError();
  if (error == ERROR_PATH_NOT_FOUND && depth < DeepestParent) {
    const std::wstring parent = ParentOf(path);
    if (!parent.empty()) {
      if (const DWORD parent_error = MakeFolder(parent, depth + 1); parent_error != 0) {
        return parent_error;
      }
      if (::CreateDirectoryW(path.c_str(), nullptr)) return 0;
      error = ::GetLastError();
    }
  }
  // A folder that is there already, or that this user may not make but
  // exists (a drive's root), is fine; a file in its place is not.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return error;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY;
}

}  // namespace

bool IsAbsoluteWindowsPath(std::wstring_view path) {
  if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) {
    const wchar_t letter = path[0];
    return (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
  }
  return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

std::string WindowsWorkDirectory() {
  const std::wstring local = EnvironmentValue(L"LOCALAPPDATA");
  if (IsAbsoluteWindowsPath(local)) return Utf8FromWide(InFolder(local, L"zobrix"));
  const std::wstring profile = EnvironmentValue(L"USERPROFILE");
  if (IsAbsoluteWindowsPath(profile)) {
    return Utf8FromWide(InFolder(profile, L"AppData\\Local\\zobrix"));
  }
  const std::wstring system = SystemLocalApplicationData();
  if (IsAbsoluteWindowsPath(system)) return Utf8FromWide(InFolder(system, L"zobrix"));
  // No folder of the user's own at all: the system's temporary folder.
  wchar_t temporary[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH + 1, temporary);
  return Utf8FromWide(InFolder(temporary, L"zobrix"));
}

void MakeWindowsWorkDirectory(const std::string& directory) {
  const std::wstring path = WithoutTrailingSeparators(WideFromUtf8(directory));
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // Mostly it is there already: one look instead of a creation per folder.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return;
  }
  DWORD error = path.empty() ? ERROR_PATH_NOT_FOUND : MakeFolder(path, 0);
  // A folder with no way to it (a drive that is not there) is a path that
  // is not found, whatever the system says of its root.
  if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
  if (error != 0) ThrowWin32Error(error, Operation::Create, Utf8FromWide(path));
}

}  // namespace zobrix::windows
