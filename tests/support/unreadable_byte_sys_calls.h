// A file layer seam whose reads fail at one byte offset, as a bad sector
// would make them fail.
#pragma once

#include <sys/types.h>

#include <optional>

#include "support/failing_sys_calls.h"

namespace zobrix::testing {

// A read that starts before the unreadable byte and would reach it
// returns only the bytes before it; a read that starts on it fails. Reads
// of descriptors without an offset (pipes) pass through.
class UnreadableByteSysCalls : public FailingSysCalls {
 public:
  void MakeUnreadable(off_t offset, int error_number) {
    offset_ = offset;
    error_number_ = error_number;
  }
  void MakeAllReadable() { offset_.reset(); }

  ssize_t Read(int fd, void* buffer, size_t count) override;

 private:
  std::optional<off_t> offset_;
  int error_number_ = 0;
};

}  // namespace zobrix::testing
