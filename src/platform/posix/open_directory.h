// A directory held open while a command works through the files it found
// there: they are opened relative to it, so that the directory's path is
// not walked again for each of them, and they come from the very
// directory that the search read.
#pragma once

#include <unistd.h>

#include <utility>

namespace zobrix {

class OpenDirectory {
 public:
  OpenDirectory() = default;
  explicit OpenDirectory(int fd) : fd_(fd) {}
  OpenDirectory(OpenDirectory&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OpenDirectory& operator=(OpenDirectory&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  ~OpenDirectory() { Close(); }

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  void Close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

  int fd_ = -1;
};

}  // namespace zobrix
