// Writing the text page as plain text.
#include "platform/screen/text_display.h"

#include <utility>

#include "platform/screen/cp437.h"
#include "platform/screen/page_text.h"

namespace zobrix {

void TextDisplay::WriteBeforeTakeover(std::string_view text) {
  Send(ConsoleTextToUtf8(text));
}

void TextDisplay::Update(const TextPage& page, bool force) {
  if (force && before_wait_ == PageBeforeWait::Write && !finished_) SendPage(page);
}

void TextDisplay::Finish(const TextPage& page, bool taken_over) {
  if (finished_) return;
  finished_ = true;
  if (taken_over) SendPage(page);
}

void TextDisplay::ShowNotice(const TextPage&, std::string_view line) {
  if (!finished_) Send(NoticeAsTextLine(line));
}

void TextDisplay::SendPage(const TextPage& page) {
  std::string text = RenderPageAsText(page);
  if (text == last_page_text_) return;
  Send(text);
  last_page_text_ = std::move(text);
}

}  // namespace zobrix
