// Display output to a handle, given up quietly once the reader is gone.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

namespace zobrix::windows {

// The Windows twin of the terminal's output channel.
class HandleOutput {
 public:
  explicit HandleOutput(HANDLE handle) : handle_(handle) {}
  // Writes every byte, in one WriteFile unless the handle takes less. A
  // closed pipe or console (or any other failure) ends all writing for
  // good: the run goes on and ends without a crash.
  void Send(std::string_view bytes);
  HANDLE handle() const { return handle_; }
  bool broken() const { return broken_; }

 private:
  HANDLE handle_;
  bool broken_ = false;
};

// Writes to the handle that pass the console guard: after Ctrl+C the run
// stops at its next write, before the text.
std::function<void(std::string_view)> GuardedHandleWrites(HANDLE handle);

}  // namespace zobrix::windows
