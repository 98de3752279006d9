// File and search handles that are closed when their owner goes.
#pragma once

#include <windows.h>

#include <memory>
#include <utility>

namespace zobrix::windows {

class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(ScopedHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void Close() noexcept {
    if (valid()) ::CloseHandle(handle_);
    // Emptied, so that a second Close, or the destructor after it, does nothing.
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

struct FindClose {
  void operator()(HANDLE handle) const { ::FindClose(handle); }
};
// A search handle of FindFirstFileExW, once it is valid.
using FindHandle = std::unique_ptr<void, FindClose>;

}  // namespace zobrix::windows
