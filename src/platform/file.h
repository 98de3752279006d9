// An open file of the DOS-like services: a POSIX descriptor with 32-bit
// positions, closed when it goes out of scope.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/file_types.h"

namespace zobrix {

class SysCalls;

// Whether an open file may be written through its descriptor.
enum class FileAccess : std::uint8_t { ReadOnly, Writable };

// Whether a run waits for the lock of a file that another run holds.
enum class LockWait : std::uint8_t { Wait, DoNotWait };
enum class LockResult : std::uint8_t { Locked, Busy, Unsupported };

// The reasons a run gives when its file is not its own to change.
inline constexpr const char* FileChangedReason = "the file changed during the run";
inline constexpr const char* FileInUseReason = "the file is in use by another ZOBRIX run";

class File;

// What a commit makes sure of just before the rename: the destination is
// still the file the run started from (or still absent), and every file
// the new content was made from is still as it was opened.
struct CommitCheck {
  // The destination's stamp as the run found it; an unknown stamp: there
  // was no file. Nothing: the destination is not checked.
  std::optional<FileStamp> destination;
  std::vector<const File*> sources;
};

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
  // The file's stamp now (unknown when the system cannot tell).
  FileStamp StampNow() const;
  // True when the file is no longer as it was opened.
  bool ChangedSinceOpen() const { return !StampNow().SameAs(stamp_at_open_); }
  // The exclusive advisory lock on the file, released when it is closed.
  LockResult LockExclusive(LockWait wait);
  // The attributes of the open file, under the name it was opened by.
  Attributes CurrentAttributes() const;
  // Quiet: false on failure. As FileSystem::SetAttributes, on this file.
  bool ChangeAttributes(const Attributes& attributes);
  // Closes the file. For a replacement this discards the new content.
  void Close();
  // Replacement files only: flushes the new content to disk, gives it the
  // attributes (or, without them, the permission bits of the file it
  // replaces), makes the check and renames it over the destination in one
  // step. A failed check commits nothing: the destination stays as the
  // other process left it, and the run ends with a disk read error.
  void Commit(const std::optional<Attributes>& attributes, const CommitCheck& check = {});

  bool IsReplacement() const { return replacement_ != nullptr; }

  // Used by the file system that opens it.
  struct Replacement;
  File(int fd, std::string path, SysCalls* sys, FileAccess access,
       std::unique_ptr<Replacement> replacement = {});
  void RememberOpenedFile(const FileStamp& stamp) { stamp_at_open_ = stamp; }

 private:
  void RequireOpen() const;
  // Throws when the destination or a source is not as the check expects;
  // exists: whether the destination is there now.
  void CheckBeforeRename(const CommitCheck& check, bool& exists);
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
