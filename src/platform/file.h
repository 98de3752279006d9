// An open file of the DOS-like services: a POSIX descriptor with 32-bit
// positions, closed when it goes out of scope.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos_types.h"

namespace zobrix {

class SysCalls;

// Whether an open file may be written through its descriptor.
enum class FileAccess : std::uint8_t { ReadOnly, Writable };

class File {
 public:
  File();  // not open; defined where Replacement is complete
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // Closes the file; a replacement that was never committed is discarded
  // and the destination stays as it was.
  ~File();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Reads up to count bytes at the current position; 0 at the end.
  std::uint32_t Read(void* buffer, std::uint32_t count);
  // Writes all bytes or throws IoError(DiskWriteError): a short write is
  // never silent.
  void Write(const void* data, std::uint32_t count);
  void Write(std::string_view bytes) {
    Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  // Writes one text line ended by CR LF.
  void WriteTextLine(std::string_view line);
  void Seek(std::uint32_t position);
  std::uint32_t Position();
  std::uint32_t Size();
  // The size the file had when it was opened (read-only files), without
  // asking the system again; otherwise the same as Size().
  std::uint32_t SizeAtOpen();
  // The file's stamp as it was opened (unknown if not told at open).
  const FileStamp& StampAtOpen() const { return stamp_at_open_; }
  // Closes the file. For a replacement this discards the new content.
  void Close();
  // Replacement files only: flushes the new content to disk, gives it the
  // attributes (or, without them, the permission bits of the file it
  // replaces), and renames it over the destination in one step.
  void Commit(const std::optional<Attributes>& attributes);

  bool IsReplacement() const { return replacement_ != nullptr; }

  // Used by the file system that opens it.
  struct Replacement;
  File(int fd, std::string path, SysCalls* sys, FileAccess access,
       std::unique_ptr<Replacement> replacement = {});
  void RememberOpenedFile(const FileStamp& stamp) { stamp_at_open_ = stamp; }

 private:
  void RequireOpen() const;
  void FinishCommit();
  void Discard() noexcept;
  // The descriptor's offset, kept here so that reads and writes need no
  // lseek of their own (-1: not known, ask the descriptor).
  long long CurrentOffset();

  int fd_ = -1;
  long long position_ = 0;   // every file opens at offset 0
  FileStamp stamp_at_open_;  // its size is the size at open (-1: not known)
  FileAccess access_ = FileAccess::ReadOnly;
  std::string path_;  // as the program named it, for error reports
  SysCalls* sys_ = nullptr;
  std::unique_ptr<Replacement> replacement_;
};

}  // namespace zobrix
