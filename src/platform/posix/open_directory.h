// A directory held open while a command works through the files it found
// there: they are opened relative to it, so that the directory's path is
// not walked again for each of them, and they come from the very
// directory that the search read.
#pragma once

#include <utility>

#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

class OpenDirectory {
 public:
  OpenDirectory() = default;
  OpenDirectory(SysCalls& sys, int fd) : sys_(&sys), fd_(fd) {}
  OpenDirectory(OpenDirectory&& other) noexcept
      : sys_(other.sys_), fd_(std::exchange(other.fd_, -1)) {}
  OpenDirectory& operator=(OpenDirectory&& other) noexcept {
    if (this != &other) {
      Close();
      sys_ = other.sys_;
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
    if (fd_ >= 0) sys_->Close(std::exchange(fd_, -1));
  }

  SysCalls* sys_ = nullptr;
  int fd_ = -1;
};

}  // namespace zobrix::posix
