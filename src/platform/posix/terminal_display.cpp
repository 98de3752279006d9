// The terminal's part of drawing the page: its size, its signals, its end.
#include "platform/posix/terminal_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace zobrix::posix {

namespace {

TerminalSize QueryTerminalSize(int fd) {
  winsize window{};
  if (ioctl(fd, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    return TerminalSize{window.ws_col, window.ws_row};
  }
  return TerminalSize{};
}

}  // namespace

TerminalDisplay::TerminalDisplay(int fd, ColourMode colours)
    : PageDisplay(colours, QueryTerminalSize(fd)),
      output_(fd),
      seen_continues_(TerminalContinueCount()) {}

TerminalDisplay::~TerminalDisplay() {
  // A run that did not finish (an exception on the way out) still leaves
  // the terminal with its colours reset and its cursor shown.
  if (taken_over() && !finished()) output_.Send(TerminalRestoreBytes);
}

std::string TerminalDisplay::ShortfallNote() const {
  const TerminalSize size = renderer().size();
  if (!finished() || !taken_over() || (size.columns >= PageColumns && size.rows >= PageRows)) {
    return {};
  }
  return "zobrix: the page needs " + std::to_string(PageColumns) + "x" + std::to_string(PageRows) +
         "; this terminal is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
         "\n";
}

TerminalSize TerminalDisplay::QuerySize() const {
  return QueryTerminalSize(output_.fd());
}

bool TerminalDisplay::TakeContinueNotice() {
  const int continues = TerminalContinueCount();
  if (continues == seen_continues_) return false;
  seen_continues_ = continues;
  return true;
}

}  // namespace zobrix::posix
