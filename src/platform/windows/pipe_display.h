// The text page when standard output is a pipe or a file: text at the end.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/screen/text_display.h"
#include "platform/windows/console_ctrl_guard.h"
#include "platform/windows/handle_output.h"

namespace zobrix::windows {

class WindowsPipeDisplay : public TextDisplay {
 public:
  explicit WindowsPipeDisplay(HANDLE output) : TextDisplay(PageBeforeWait::Hold), output_(output) {}

 private:
  // The writes pass the console guard too: after Ctrl+C the run stops at
  // its next write, before the page's text.
  void Send(std::string_view bytes) override {
    const GuardedConsoleWrite guard;
    output_.Send(bytes);
  }

  HandleOutput output_;
};

}  // namespace zobrix::windows
