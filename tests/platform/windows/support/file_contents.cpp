// Direct reads and writes of the disk for the tests' own checks.
#include "support/file_contents.h"

#include "platform/files/work_file_name.h"
#include "platform/windows/wide_text.h"

namespace zobrix::testing {

// Goes to the disk by direct system calls, so these checks are neither counted nor failed by a
// fault-injecting seam. Reading shares the file for reading, writing and deletion, so it can work
// while the program still has the file open. Folder listings are gathered into sorted sets, which
// the search for temporary files then filters by name.
std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  bool failed = false;
  for (;;) {
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      failed = true;
      break;
    }
    // A successful read of 0 bytes marks the end of the file; shorter reads before it are simply
    // appended.
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  ::CloseHandle(file);
  // Bytes read before an error are dropped, so a partial file is never taken for the whole.
  if (failed) return std::nullopt;
  return bytes;
}

// CREATE_ALWAYS empties an existing file before the write, so a failure after the open does not
// bring the old contents back.
bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL wrote =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  return wrote && written == bytes.size();
}

DWORD AttributesOfPath(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str());
}

std::set<std::wstring> NamesInFolder(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  // A folder that is missing or cannot be searched gives the same empty set as an empty one.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.insert(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

std::set<std::wstring> TemporaryFilesIn(const std::wstring& folder) {
  std::set<std::wstring> temporary;
  for (const std::wstring& name : NamesInFolder(folder)) {
    // The pattern is checked on the UTF-8 form, but the wide name is what is kept.
    if (IsTemporaryFileName(windows::Utf8FromWide(name))) temporary.insert(name);
  }
  return temporary;
}

std::string Utf8Path(const std::wstring& path) {
  return windows::Utf8FromWide(path);
}

}  // namespace zobrix::testing
