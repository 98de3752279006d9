// The console's modes and code pages for the renderer, put back at the end.
#pragma once

#include <windows.h>

#include <atomic>

namespace zobrix::windows {

// For its lifetime: the output console draws virtual-terminal sequences,
// and both code pages are UTF-8, so that the renderer writes the same bytes
// as on a terminal. The modes of both handles and both code pages come back
// when it ends (or on Restore, which a Ctrl+C handler may call first). A
// handle that is no console (a pipe, a file) is left alone.
class ConsoleModes {
 public:
  ConsoleModes(HANDLE input, HANDLE output);
  ~ConsoleModes();
  ConsoleModes(const ConsoleModes&) = delete;
  ConsoleModes& operator=(const ConsoleModes&) = delete;

  // Puts the saved modes and code pages back; later calls do nothing.
  void Restore();

 private:
  struct SavedMode {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    bool saved = false;
  };
  static SavedMode SaveMode(HANDLE handle);

  SavedMode input_;
  SavedMode output_;
  UINT input_code_page_ = 0;
  UINT output_code_page_ = 0;
  std::atomic<bool> restored_{false};
};

}  // namespace zobrix::windows
