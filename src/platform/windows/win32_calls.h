// The Win32 calls that the file layer makes, behind a seam so that tests
// can make the n-th call of a kind fail with a chosen error code. The real
// calls are the defaults.
#pragma once

#include <windows.h>

namespace zobrix::windows {

// FileRenameInfoEx (Windows 10 1607), which the MinGW-w64 headers declare
// only for a newer target: the class after FileDispositionInfoEx.
inline constexpr auto RenameInfoEx =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(FileIdExtdDirectoryRestartInfo + 2);

class Win32Calls {
 public:
  virtual ~Win32Calls() = default;

  virtual HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                             DWORD flags) {
    return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
  }
  // A new file (CREATE_NEW) for reading and writing that only the user
  // who runs the program may open: its access list names that user alone.
  virtual HANDLE CreatePrivateFileW(const wchar_t* path);
  virtual BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read) {
    return ::ReadFile(file, buffer, count, read, nullptr);
  }
  virtual BOOL WriteFile(HANDLE file, const void* data, DWORD count, DWORD* written) {
    return ::WriteFile(file, data, count, written, nullptr);
  }
  virtual BOOL SetFilePointerEx(HANDLE file, LONGLONG distance, LONGLONG* new_position,
                                DWORD method);
  virtual BOOL GetFileSizeEx(HANDLE file, LONGLONG* size);
  virtual BOOL SetEndOfFile(HANDLE file) { return ::SetEndOfFile(file); }
  virtual BOOL FlushFileBuffers(HANDLE file) { return ::FlushFileBuffers(file); }
  virtual BOOL CloseHandle(HANDLE file) { return ::CloseHandle(file); }

  virtual DWORD GetFileAttributesW(const wchar_t* path) { return ::GetFileAttributesW(path); }
  virtual BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes) {
    return ::SetFileAttributesW(path, attributes);
  }
  virtual BOOL GetFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) {
    return ::GetFileInformationByHandleEx(file, FileBasicInfo, info, sizeof(*info));
  }
  virtual BOOL SetFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) {
    return ::SetFileInformationByHandle(file, FileBasicInfo, info, sizeof(*info));
  }
  virtual BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
    return ::GetFileInformationByHandle(file, info);
  }

  // SetFileInformationByHandle with FileRenameInfoEx: the open file takes
  // the name the information holds.
  virtual BOOL RenameByHandle(HANDLE file, FILE_RENAME_INFO* info, DWORD size) {
    return ::SetFileInformationByHandle(file, RenameInfoEx, info, size);
  }
  virtual BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags) {
    return ::MoveFileExW(from, to, flags);
  }
  // ReplaceFileW without a backup: the replacement takes the replaced
  // file's name (and its attributes), even while that file is open.
  virtual BOOL ReplaceFileW(const wchar_t* replaced, const wchar_t* replacement) {
    return ::ReplaceFileW(replaced, replacement, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                          nullptr);
  }
  virtual BOOL DeleteFileW(const wchar_t* path) { return ::DeleteFileW(path); }

  // The real calls; the default for every file layer.
  static Win32Calls& System();
};

}  // namespace zobrix::windows
