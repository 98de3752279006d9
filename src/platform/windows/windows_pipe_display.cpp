// Writing the text page to a pipe or a file as plain text.
#include "platform/windows/windows_pipe_display.h"

#include "platform/cp437.h"
#include "platform/page_text.h"

namespace zobrix::windows {

void WindowsPipeDisplay::WriteBeforeTakeover(std::string_view text) {
  output_.Send(ConsoleTextToUtf8(text));
}

void WindowsPipeDisplay::Finish(const TextPage& page, bool taken_over) {
  if (finished_) return;
  finished_ = true;
  if (taken_over) output_.Send(RenderPageAsText(page));
}

}  // namespace zobrix::windows
