// Writing display output to a handle, quietly stopping once it fails.
#include "platform/windows/handle_output.h"

#include <algorithm>

#include "platform/windows/console_ctrl_guard.h"

namespace zobrix::windows {

namespace {

// WriteFile takes a 32-bit count.
constexpr std::size_t LargestWrite = 1u << 30;

}  // namespace

void HandleOutput::Send(std::string_view bytes) {
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) broken_ = true;
  std::size_t done = 0;
  while (!broken_ && done < bytes.size()) {
    const auto wanted = static_cast<DWORD>(std::min(bytes.size() - done, LargestWrite));
    DWORD written = 0;
    if (::WriteFile(handle_, bytes.data() + done, wanted, &written, nullptr) == 0 || written == 0) {
      // ERROR_NO_DATA or ERROR_BROKEN_PIPE: the reader is gone; a console
      // that went away fails alike.
      broken_ = true;
      break;
    }
    done += written;
  }
}

std::function<void(std::string_view)> GuardedHandleWrites(HANDLE handle) {
  return [output = HandleOutput(handle)](std::string_view bytes) mutable {
    const GuardedConsoleWrite guard;
    output.Send(bytes);
  };
}

}  // namespace zobrix::windows
