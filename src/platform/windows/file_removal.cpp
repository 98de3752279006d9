// Deletion of left-over files through handles on the files themselves.
#include "platform/windows/file_removal.h"

#include "platform/windows/scoped_handle.h"

namespace zobrix::windows {

bool DeleteThroughHandle(HANDLE file) {
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    FILE_BASIC_INFO change{};  // zero times leave the file's times as they are
    change.FileAttributes = basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
    if (change.FileAttributes == 0) change.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(file, FileBasicInfo, &change, sizeof change);
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool DeleteFileNotFollowed(const std::wstring& path) {
  // Without backup semantics a folder does not open: only files go.
  const ScopedHandle file(
      ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return file.valid() && DeleteThroughHandle(file.get());
}

}  // namespace zobrix::windows
