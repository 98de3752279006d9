// Device names as the system sees them: it makes a device name's full path
// \\.\NAME, so the full path tells, whatever the system's version counts
// as one.
#include "platform/windows/device_names.h"

#include <windows.h>

#include <array>
#include <string_view>

#include "platform/dos/dos_pattern.h"
#include "platform/windows/wide_text.h"

namespace zobrix::windows {

namespace {

// The beginnings, after \\.\ or \\?\, of the paths that lead to a folder:
// a drive's ("C:\"), a share's, a volume's by its name, or any through the
// root of the object names.
constexpr std::array<std::wstring_view, 3> FolderPrefixes = {L"unc\\", L"volume{", L"globalroot\\"};

bool IsAsciiLetter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The full path as the system makes it; empty when it makes none.
std::wstring FullPathName(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length + 1);
  }
}

bool IsInDeviceNamespace(std::wstring_view full) {
  return full.size() >= 4 && IsSeparator(full[0]) && IsSeparator(full[1]) &&
         (full[2] == L'.' || full[2] == L'?') && IsSeparator(full[3]);
}

bool LeadsToAFolder(std::wstring_view rest) {
  if (rest.size() >= 3 && IsAsciiLetter(rest[0]) && rest[1] == L':' && IsSeparator(rest[2])) {
    return true;
  }
  std::wstring lower = LowerAsciiLetters(rest);
  for (wchar_t& c : lower) {
    if (c == L'/') c = L'\\';
  }
  for (const std::wstring_view prefix : FolderPrefixes) {
    if (std::wstring_view(lower).starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

bool NamesDevice(const std::wstring& path) {
  const std::wstring full = FullPathName(path);
  return IsInDeviceNamespace(full) && !LeadsToAFolder(std::wstring_view(full).substr(4));
}

}  // namespace zobrix::windows
