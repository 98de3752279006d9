// The text page as plain text, and writing it to a pipe or a file.
#include "platform/screen/text_display.h"

#include <utility>

#include "platform/screen/cp437.h"

namespace zobrix {

namespace {

// The last column of a row that holds a non-blank cell, or 0.
int LastNonBlankColumn(const TextPage& page, int row) {
  for (int column = PageColumns; column >= 1; --column) {
    if (!IsBlankGlyph(page.CharAt(column, row))) return column;
  }
  return 0;
}

}  // namespace

std::string RenderPageAsText(const TextPage& page) {
  std::string text;
  std::size_t kept = 0;  // up to the end of the last row with a non-blank cell
  for (int row = 1; row <= PageRows; ++row) {
    const int last_column = LastNonBlankColumn(page, row);
    for (int column = 1; column <= last_column; ++column) {
      text += Cp437Glyph(page.CharAt(column, row));
    }
    text.push_back('\n');
    if (last_column > 0) kept = text.size();
  }
  text.resize(kept);
  return text;
}

void TextDisplay::WriteBeforeTakeover(std::string_view text) {
  send_(ConsoleTextToUtf8(text));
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
  if (!finished_) send_(NoticeAsTextLine(line));
}

void TextDisplay::SendPage(const TextPage& page) {
  std::string text = RenderPageAsText(page);
  if (text == last_page_text_) return;
  send_(text);
  last_page_text_ = std::move(text);
}

}  // namespace zobrix
