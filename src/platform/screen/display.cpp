// Notices beside the page.
#include "platform/screen/display.h"

#include "platform/screen/cp437.h"

namespace zobrix {

std::string NoticeAsTextLine(std::string_view line) {
  return Cp437ToUtf8(line) + "\n";
}

TextPage PageWithNotice(const TextPage& page, std::string_view line) {
  TextPage shown = page;
  shown.MoveCursor(1, PageRows);
  shown.ClearToEndOfRow();
  shown.WriteConsole(line.substr(0, PageColumns - 1), TextPage::Backspace::IsGlyph);
  // The cursor stands where the page has it.
  shown.MoveCursor(page.cursor_column(), page.cursor_row());
  return shown;
}

}  // namespace zobrix
