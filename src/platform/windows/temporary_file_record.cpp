// Records of temporary files, and the removal of the file a record names.
#include "platform/windows/temporary_file_record.h"

#include <windows.h>

#include "platform/files/work_file_name.h"
#include "platform/windows/drives.h"
#include "platform/windows/file_removal.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_errors.h"
#include "platform/windows/work_directory.h"

namespace zobrix::windows {

namespace {

// The path the system gives an open file or folder; empty when it gives
// none. Room for the longest path at once: some systems tell too short a
// length for a path beyond the classic limit.
std::wstring FinalPathOf(HANDLE handle) {
  constexpr DWORD LongestPath = 32768;
  std::wstring path(LongestPath, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), LongestPath,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= LongestPath) return {};
  path.resize(length);
  return path;
}

// A folder's path as the system takes it at any length: made whole ("."
// and ".." resolved, the current folder put in front), and beyond the
// classic limit with the prefix that lifts it.
std::wstring AnyLengthForm(const std::wstring& path) {
  constexpr std::size_t ClassicLimit = MAX_PATH - 12;
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
  std::wstring full(::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD length =
      full.empty()
          ? 0
          : ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  if (full.size() < ClassicLimit) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// True when the open file is a regular file, no reparse point, under the
// path the record gives.
bool IsRecordedRegularFile(HANDLE file, const std::wstring& recorded_path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information)) return false;
  constexpr DWORD NoFileOfOurs =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if ((information.dwFileAttributes & NoFileOfOurs) != 0) return false;
  return FinalPathOf(file) == recorded_path;
}

}  // namespace

std::string EncodeTemporaryFileRecord(const std::string& directory, const std::string& name) {
  // The final path: the later run finds the folder however this run named
  // it, and a folder that later becomes a link no longer matches.
  const ScopedHandle folder(
      ::CreateFileW(AnyLengthForm(WideFromUtf8(directory)).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) {
    DWORD error = ::GetLastError();
    // A missing folder is a path that is not found, whatever its parent.
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
    ThrowWin32Error(error, Operation::Create, directory + "\\" + name);
  }
  const std::wstring final_path = FinalPathOf(folder.get());
  if (final_path.empty()) return {};
  std::string record = Utf8FromWide(final_path);
  record.push_back('\0');
  record += name;
  record.push_back('\0');
  return record;
}

void RemoveRecordedTemporaryFile(std::string_view record) {
  std::string directory, name;
  // Only a whole record with an absolute folder.
  if (!SplitTemporaryFileRecord(record, directory, name) ||
      !IsAbsoluteWindowsPath(WideFromUtf8(directory))) {
    return;
  }
  const std::wstring path = JoinPath(WideFromUtf8(directory), WideFromUtf8(name));
  // Opened as itself, never followed if it is a link, and by nobody else.
  const ScopedHandle file(
      ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return;
  if (IsRecordedRegularFile(file.get(), path)) DeleteThroughHandle(file.get());
}

}  // namespace zobrix::windows
