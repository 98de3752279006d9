// Saving, setting and restoring the console's modes and code pages.
#include "platform/windows/console_modes.h"

namespace zobrix::windows {

// Asking for the mode is itself the test for a console: GetConsoleMode fails on a pipe or a file,
// and saved then stays false.
ConsoleModes::SavedMode ConsoleModes::SaveMode(HANDLE handle) {
  SavedMode saved;
  saved.handle = handle;
  saved.saved = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                ::GetConsoleMode(handle, &saved.mode) != 0;
  return saved;
}

ConsoleModes::ConsoleModes(HANDLE input, HANDLE output)
    : input_(SaveMode(input)), output_(SaveMode(output)) {
  // Restore tests the same two flags, so the zeros left in the code page fields here are never set
  // as code pages.
  if (!input_.saved && !output_.saved) return;
  input_code_page_ = ::GetConsoleCP();
  output_code_page_ = ::GetConsoleOutputCP();
  ::SetConsoleCP(CP_UTF8);
  ::SetConsoleOutputCP(CP_UTF8);
  if (output_.saved) {
    // Line feeds keep their carriage return, as on a terminal.
    const DWORD mode =
        (output_.mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &
        ~static_cast<DWORD>(DISABLE_NEWLINE_AUTO_RETURN);
    ::SetConsoleMode(output_.handle, mode);
  }
}

ConsoleModes::~ConsoleModes() {
  Restore();
}

void ConsoleModes::Restore() {
  // The exchange is atomic: when a handler's thread and the destructor both get here, one restores
  // and the other returns at once, perhaps before the first is done.
  if (restored_.exchange(true)) return;
  if (output_.saved) ::SetConsoleMode(output_.handle, output_.mode);
  if (input_.saved) ::SetConsoleMode(input_.handle, input_.mode);
  if (input_.saved || output_.saved) {
    ::SetConsoleCP(input_code_page_);
    ::SetConsoleOutputCP(output_code_page_);
  }
}

}  // namespace zobrix::windows
