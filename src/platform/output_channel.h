// Writing the display's bytes to standard output, giving up quietly once
// the other end is gone.
#pragma once

#include <string_view>

namespace zobrix {

class OutputChannel {
 public:
  explicit OutputChannel(int fd) : fd_(fd) {}
  // Writes every byte (one write() unless the descriptor takes less). A
  // closed pipe or terminal (EPIPE, EIO, ...) ends all writing for good:
  // the run goes on and ends without a crash.
  void Send(std::string_view bytes);
  bool broken() const { return broken_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool broken_ = false;
};

}  // namespace zobrix
