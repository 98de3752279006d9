// The CD-ROM probe from the system's drive types, and the current directory,
// full paths and device paths from the system's own path rules.
#include "platform/windows/drives.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/dos/ascii_case.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_pattern.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_errors.h"

namespace zobrix::windows {

namespace {

constexpr int DriveLetters = 26;
// The prefix that lifts the MAX_PATH limit.
constexpr std::wstring_view Long = L"\\\\?\\";

// The beginnings, after \\.\ or \\?\, of the paths that lead to a folder:
// a drive's ("C:\"), a share's, a volume's by its name, or any through the
// root of the object names.
constexpr std::array<std::wstring_view, 3> FolderPrefixes = {L"unc\\", L"volume{", L"globalroot\\"};

bool IsInDeviceNamespace(std::wstring_view full) {
  return full.size() >= 4 && IsSeparator(full[0]) && IsSeparator(full[1]) &&
         (full[2] == L'.' || full[2] == L'?') && IsSeparator(full[3]);
}

bool LeadsToAFolder(std::wstring_view rest) {
  std::wstring lower = LowerAsciiLetters(rest);
  std::ranges::replace(lower, L'/', L'\\');
  const bool drive_root =
      lower.size() >= 3 && lower[0] >= L'a' && lower[0] <= L'z' && lower.compare(1, 2, L":\\") == 0;
  return drive_root || std::ranges::any_of(FolderPrefixes, [&lower](std::wstring_view prefix) {
           return std::wstring_view(lower).starts_with(prefix);
         });
}

// Calls fill(buffer, size) as GetCurrentDirectoryW and GetFullPathNameW
// answer: the length written, or the size needed when the buffer is too
// small, or 0 on failure (then the text is empty).
template <typename Fill>
std::wstring ReadSystemText(const Fill& fill) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return {};
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.assign(length, L'\0');
  }
}

// "\\?\C:\X" is "C:\X" and "\\?\UNC\SERVER\X" is "\\SERVER\X".
std::wstring WithoutLongPrefix(std::wstring path) {
  constexpr std::wstring_view Unc = L"UNC\\";
  if (path.compare(0, Long.size(), Long) != 0) return path;
  if (path.compare(Long.size(), Unc.size(), Unc) == 0) {
    return L"\\\\" + path.substr(Long.size() + Unc.size());
  }
  return path.substr(Long.size());
}

// The full path as the system makes it; empty when it makes none (the
// error code set).
std::wstring FullPathOf(const std::wstring& path) {
  return ReadSystemText([&path](wchar_t* buffer, DWORD size) {
    return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
}

}  // namespace

CdromDrives QueryWindowsCdromDrives() {
  CdromDrives drives;
  const DWORD present = ::GetLogicalDrives();
  for (int drive = 0; drive < DriveLetters; ++drive) {
    if (!(present & (1u << drive))) continue;
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', L'\0'};
    if (::GetDriveTypeW(root) != DRIVE_CDROM) continue;
    if (drives.count == 0) drives.first = drive;
    ++drives.count;
  }
  return drives;
}

std::string WindowsCurrentDirectory() {
  const std::wstring directory = ReadSystemText(
      [](wchar_t* buffer, DWORD size) { return ::GetCurrentDirectoryW(size, buffer); });
  if (directory.empty()) {
    const DWORD error = ::GetLastError();
    throw IoError(DosError::PathNotFound, ".", DescribeWin32Error(error));
  }
  return Utf8FromWide(directory);
}

std::string ExpandWindowsPath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path.empty() ? std::string(".") : path);
  std::string expanded = Utf8FromWide(WithoutLongPrefix(FullPathOf(wide)));
  for (char& c : expanded) c = c == '/' ? '\\' : UpperCaseLetter(c);
  return expanded;
}

std::wstring SystemPathOf(std::wstring_view path) {
  if (path.size() < MAX_PATH || path.substr(0, Long.size()) == Long) return std::wstring(path);
  const std::wstring full = FullPathOf(std::wstring(path));
  if (full.empty()) return full;
  if (full.compare(0, 4, L"\\\\.\\") == 0) return full;  // a device
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return std::wstring(Long) + full;
}

std::wstring FullSystemPath(const std::wstring& path) {
  const std::wstring full = FullPathOf(path);
  return full.empty() ? full : SystemPathOf(full);
}

std::wstring FolderOf(const std::wstring& full_path) {
  const std::size_t last = full_path.find_last_of(L"\\/");
  if (last == std::wstring::npos || last + 1 == full_path.size()) return {};
  std::wstring folder = full_path.substr(0, last);
  // The root of a drive keeps its separator ("C:\").
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  return folder;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || IsSeparator(folder.back())) return folder + name;
  return folder + L"\\" + name;
}

// The system makes a device name's full path \\.\NAME, so the full path
// tells, whatever the system's version counts as one.
bool NamesDevice(const std::wstring& path) {
  const std::wstring full = FullPathOf(path);
  return IsInDeviceNamespace(full) && !LeadsToAFolder(std::wstring_view(full).substr(4));
}

}  // namespace zobrix::windows
