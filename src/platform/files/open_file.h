// The host's side of an open file: what a File handle asks of the system.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/files/file_types.h"

namespace zobrix {

struct CommitCheck;

// Whether a run waits for the lock of a file that another run holds.
enum class LockWait : std::uint8_t { Wait, DoNotWait };
enum class LockResult : std::uint8_t { Locked, Busy, Unsupported };

class OpenFile {
 public:
  virtual ~OpenFile() = default;  // closes quietly

  // As the File operations of the same names; failures throw IoError.
  virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
  virtual void Write(const void* data, std::uint32_t count) = 0;
  virtual void Seek(std::uint32_t position) = 0;
  virtual std::uint32_t Position() = 0;
  virtual std::uint32_t Size() = 0;
  virtual void Truncate() = 0;
  // Unknown when the system cannot tell.
  virtual FileStamp StampNow() const = 0;
  virtual Attributes CurrentAttributes() const = 0;
  virtual bool ChangeAttributes(const Attributes& attributes) = 0;
  // True when the file was opened for writing.
  virtual bool writable() const = 0;
  // Closes the file; a write failure that the system reports only now
  // throws IoError. A replacement's content is discarded.
  virtual void Close() = 0;
};

// The temporary file of a replacement, discarded unless committed: a
// host's replacement is its OpenFile too.
class OpenReplacement {
 public:
  virtual ~OpenReplacement() = default;
  // Flushes the new content, gives it the attributes, makes the check and
  // puts it in the destination's place in one step; closes the file. A
  // failure discards the new content and leaves the destination as it was.
  virtual void Commit(const std::optional<Attributes>& attributes, const CommitCheck& check) = 0;
};

}  // namespace zobrix
