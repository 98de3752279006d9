// Writing display output, quietly stopping on a closed pipe or terminal.
#include "platform/posix/output_channel.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace zobrix::posix {

void OutputChannel::Send(std::string_view bytes) {
  std::size_t done = 0;
  while (!broken_ && done < bytes.size()) {
    const ssize_t count = write(fd_, bytes.data() + done, bytes.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking by someone else: wait until it
      // takes more.
      pollfd watched{fd_, POLLOUT, 0};
      if (poll(&watched, 1, -1) >= 0 || errno == EINTR) continue;
    }
    broken_ = true;
  }
}

}  // namespace zobrix::posix
