// An open file on POSIX: a descriptor whose offset is kept here, so that
// reads and writes need no lseek of their own.
#pragma once

#include <string>

#include "platform/files/open_file.h"
#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

// Whether an open file may be written through its descriptor.
enum class FileAccess : std::uint8_t { ReadOnly, Writable };

class PosixOpenFile : public OpenFile {
 public:
  // path: as the program named it, for error reports.
  PosixOpenFile(int fd, std::string path, SysCalls& sys, FileAccess access);
  ~PosixOpenFile() override;
  PosixOpenFile(const PosixOpenFile&) = delete;
  PosixOpenFile& operator=(const PosixOpenFile&) = delete;

  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  void Write(const void* data, std::uint32_t count) override;
  void Seek(std::uint32_t position) override;
  std::uint32_t Position() override;
  void Truncate() override;
  std::uint32_t Size() override;
  FileStamp StampNow() const override;
  Attributes CurrentAttributes() const override;
  bool ChangeAttributes(const Attributes& attributes) override;
  bool writable() const override { return access_ == FileAccess::Writable; }
  void Close() override;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  SysCalls& sys() const { return sys_; }
  // Closes the descriptor without a word (a replacement's temporary file).
  void CloseQuietly() noexcept;

 private:
  // The descriptor's offset (-1: not known, ask the descriptor).
  long long CurrentOffset();

  int fd_;
  long long position_ = 0;  // every file opens at offset 0
  std::string path_;
  SysCalls& sys_;
  FileAccess access_;
};

}  // namespace zobrix::posix
