// An open file on Windows: a handle whose position is kept here, with
// 64-bit sizes inside and the program's 32-bit positions outside.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/files/open_file.h"
#include "platform/windows/win32_calls.h"

namespace zobrix::windows {

// Whether an open file may be written through its handle.
enum class HandleAccess : std::uint8_t { ReadOnly, Writable };

// The share mode of every file the layer opens: other runs may read and
// write it, and a commit may rename another file over it.
constexpr DWORD ShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class WindowsOpenFile : public OpenFile {
 public:
  // path: as the program named it, for error reports.
  WindowsOpenFile(HANDLE handle, std::string path, Win32Calls& calls, HandleAccess access);
  ~WindowsOpenFile() override;
  WindowsOpenFile(const WindowsOpenFile&) = delete;
  WindowsOpenFile& operator=(const WindowsOpenFile&) = delete;

  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  void Write(const void* data, std::uint32_t count) override;
  void Seek(std::uint32_t position) override;
  std::uint32_t Position() override;
  void Truncate() override;
  std::uint32_t Size() override;
  FileStamp StampNow() const override;
  Attributes CurrentAttributes() const override;
  bool ChangeAttributes(const Attributes& attributes) override;
  bool writable() const override { return access_ == HandleAccess::Writable; }
  void Close() override;

  HANDLE handle() const { return handle_; }
  const std::string& path() const { return path_; }
  Win32Calls& calls() const { return calls_; }
  // Closes the handle without a word (a replacement's temporary file).
  void CloseQuietly() noexcept;

 private:
  // The handle's position (-1: not known, ask the system).
  long long CurrentOffset();

  HANDLE handle_;
  long long position_ = 0;  // every file opens at offset 0
  std::string path_;
  Win32Calls& calls_;
  HandleAccess access_;
};

// The stamp of the file a host path names now, following links (unknown
// when it cannot be opened); no_follow: of a reparse point itself.
FileStamp StampOfPath(Win32Calls& calls, const std::wstring& host_path, bool no_follow = false);

}  // namespace zobrix::windows
