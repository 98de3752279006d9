// Display output to standard output, given up quietly once the reader is gone.
#pragma once

#include <string_view>

namespace zobrix::posix {

class OutputChannel {
 public:
  explicit OutputChannel(int fd) : fd_(fd) {}
  // Writes every byte (one write() unless the descriptor takes less). A
  // closed pipe or terminal (EPIPE, EIO, ...) ends all writing for good:
  // the run goes on and ends without a crash.
  void Send(std::string_view bytes);
  int fd() const { return fd_; }

 private:
  int fd_;
  bool broken_ = false;
};

}  // namespace zobrix::posix
