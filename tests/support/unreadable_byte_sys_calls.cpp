// The seam with one unreadable byte.
#include "support/unreadable_byte_sys_calls.h"

#include <unistd.h>

#include <cerrno>

namespace zobrix::testing {

// Cuts or fails a read by the descriptor's position: with byte 100 unreadable, 50 bytes asked at
// 80 become 20, and a read at 100 fails with the set errno.
ssize_t UnreadableByteSysCalls::Read(int fd, void* buffer, size_t count) {
  const off_t at = offset_ ? ::lseek(fd, 0, SEEK_CUR) : -1;
  if (at >= 0 && count > 0 && at <= *offset_ && *offset_ - at < static_cast<off_t>(count)) {
    if (at == *offset_) {
      errno = error_number_;
      return -1;
    }
    count = static_cast<size_t>(*offset_ - at);
  }
  return FailingSysCalls::Read(fd, buffer, count);
}

}  // namespace zobrix::testing
