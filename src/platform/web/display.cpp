// The page's display: the colour page's cells handed to the page.
#include "platform/web/display.h"

#include "platform/web/host_calls.h"

namespace zobrix::web {

// Shows text pages in the browser and keeps a console page for what is written before the
// takeover. Writes, notices and the finish end in Draw, which passes on the cells and the cursor.
// Finish redraws the console if no takeover happened, so the earlier text stays visible.
WebDisplay::WebDisplay() {
  console_.SetTextMode3();
}

void WebDisplay::WriteBeforeTakeover(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    // "a\nb" writes "a", a line end and "b" with no line end after it, so the next call continues
    // on that line.
    console_.WriteConsole(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    console_.WriteLineEnd();
    start = end + 1;
  }
  Draw(console_);
}

void WebDisplay::Finish(const TextPage& page, bool taken_over) {
  Draw(taken_over ? page : console_);
}

void WebDisplay::ShowNotice(const TextPage& page, std::string_view line) {
  Draw(PageWithNotice(page, line));
}

void WebDisplay::Draw(const TextPage& page) {
  DrawCells(page.Segment(ColourSegment).data(), page.cursor_row(), page.cursor_column(),
            page.CursorVisible());
}

}  // namespace zobrix::web
