// Writing the text page to a pipe or a file as plain text.
#include "platform/windows/pipe_display.h"

#include "platform/screen/cp437.h"
#include "platform/screen/page_text.h"
#include "platform/windows/console_ctrl_guard.h"

namespace zobrix::windows {

// The writes pass the console guard too: after Ctrl+C the run stops at its
// next write, before the page's text.
void WindowsPipeDisplay::WriteBeforeTakeover(std::string_view text) {
  const GuardedConsoleWrite guard;
  output_.Send(ConsoleTextToUtf8(text));
}

void WindowsPipeDisplay::Finish(const TextPage& page, bool taken_over) {
  if (finished_) return;
  finished_ = true;
  if (!taken_over) return;
  const GuardedConsoleWrite guard;
  output_.Send(RenderPageAsText(page));
}

}  // namespace zobrix::windows
