// An open file of the DOS-like services, with 32-bit positions: a handle
// over the host's open file, closed when it goes out of scope.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/files/file_types.h"
#include "platform/files/open_file.h"

namespace zobrix {

// The reasons a run gives when its file is not its own to change.
inline constexpr const char* FileChangedReason = "the file changed during the run";
inline constexpr const char* FileInUseReason = "the file is in use by another ZOBRIX run";
// Where the holder of a lock cannot be known to be a ZOBRIX run.
inline constexpr const char* FileLockedReason = "the file is locked by another process";

// Something a file keeps until it is closed (the host's lock of the file).
class FileHold {
 public:
  virtual ~FileHold() = default;
};

class File {
 public:
  File() = default;  // not open
  // Used by the file system that opens it; path as the program named it.
  File(std::string path, std::unique_ptr<OpenFile> open);
  File(File&& other) noexcept = default;
  File& operator=(File&& other) noexcept;
  virtual ~File() = default;

  bool IsOpen() const { return open_ != nullptr; }
  const std::string& path() const { return path_; }

  // Reads up to count bytes at the current position; 0 at the end.
  std::uint32_t Read(void* buffer, std::uint32_t count) { return open().Read(buffer, count); }
  // Writes all bytes or throws IoError(DiskWriteError): a short write is
  // never silent.
  void Write(const void* data, std::uint32_t count) { open().Write(data, count); }
  void Write(std::string_view bytes) {
    Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  void Seek(std::uint32_t position) { open().Seek(position); }
  // Ends the file at the current position, as a DOS write of no bytes
  // does; throws IoError(DiskWriteError) when the system refuses.
  void Truncate() { open().Truncate(); }
  std::uint32_t Position() { return open().Position(); }
  std::uint32_t Size() { return open().Size(); }
  // The size the file had when it was opened (read-only files), without
  // asking the system again; otherwise the same as Size().
  std::uint32_t SizeAtOpen();
  // The file's stamp as it was opened (unknown if not told at open).
  const FileStamp& StampAtOpen() const { return stamp_at_open_; }
  // The file's stamp now (unknown when the system cannot tell).
  FileStamp StampNow() const;
  // True when the file is no longer as it was opened.
  bool ChangedSinceOpen() const { return !StampNow().SameAs(stamp_at_open_); }
  // The attributes of the open file, under the name it was opened by.
  Attributes CurrentAttributes() const { return open().CurrentAttributes(); }
  // Quiet: false on failure. As FileSystem::SetAttributes, on this file.
  bool ChangeAttributes(const Attributes& attributes);
  // Closes the file. For a replacement this discards the new content.
  void Close();

  // Used by the file system that opens it.
  void RememberOpenedFile(const FileStamp& stamp) { stamp_at_open_ = stamp; }
  // Let go of as the file is closed, just before it: while the file is
  // still open its identity (device and inode, or file ID) cannot pass to
  // a new file, so no other file is ever taken for this one by its lock.
  void HoldUntilClosed(std::unique_ptr<FileHold> hold) { hold_ = std::move(hold); }

 protected:
  // The host's open file; IoError(FileNotOpen) when there is none.
  OpenFile& open() const;
  // Closes quietly, whatever the file is.
  void Forget() noexcept { open_.reset(); }

 private:
  std::string path_;
  std::unique_ptr<OpenFile> open_;
  std::unique_ptr<FileHold> hold_;  // declared after open_: goes before it
  FileStamp stamp_at_open_;         // its size is the size at open (-1: not known)
};

}  // namespace zobrix
