// Writing the text page to a pipe or a file as plain text.
#include "platform/posix/pipe_display.h"

#include <string>
#include <utility>

#include "platform/screen/cp437.h"
#include "platform/screen/page_text.h"

namespace zobrix::posix {

// Sends early text on at once, converted to UTF-8, and whole pages through SendPage: on forced
// updates in Write mode, and at the first Finish after a takeover.
void PipeDisplay::WriteBeforeTakeover(std::string_view text) {
  output_.Send(ConsoleTextToUtf8(text));
}

void PipeDisplay::Update(const TextPage& page, bool force) {
  if (force && before_wait_ == PageBeforeWait::Write && !finished_) SendPage(page);
}

void PipeDisplay::Finish(const TextPage& page, bool taken_over) {
  if (finished_) return;
  finished_ = true;
  if (taken_over) SendPage(page);
}

void PipeDisplay::SendPage(const TextPage& page) {
  std::string text = RenderPageAsText(page);
  // A finish right after a forced update of the same page adds no second copy.
  if (text == last_page_text_) return;
  output_.Send(text);
  last_page_text_ = std::move(text);
}

}  // namespace zobrix::posix
