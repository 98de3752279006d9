// Writing the text page to a pipe or a file as plain text.
#include "platform/posix/pipe_display.h"

#include "platform/screen/cp437.h"
#include "platform/screen/page_text.h"

namespace zobrix::posix {

void PipeDisplay::WriteBeforeTakeover(std::string_view text) {
  output_.Send(ConsoleTextToUtf8(text));
}

void PipeDisplay::Finish(const TextPage& page, bool taken_over) {
  if (finished_) return;
  finished_ = true;
  if (taken_over) output_.Send(RenderPageAsText(page));
}

}  // namespace zobrix::posix
