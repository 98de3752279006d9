// The console's part of drawing the page: its window size, its control
// handler's guard, and the sequences played where the console cannot.
#include "platform/windows/console_display.h"

namespace zobrix::windows {

namespace {

// The probe writes to the console too.
bool ProbeShowsSequencesAsText(HANDLE output) {
  const GuardedConsoleWrite guard;
  return ConsoleShowsSequencesAsText(output);
}

}  // namespace

TerminalSize QueryConsoleWindowSize(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output, &info) == 0) return TerminalSize{};
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return TerminalSize{};
  return TerminalSize{columns, rows};
}

ConsoleDisplay::ConsoleDisplay(HANDLE input, HANDLE output, ColourMode colours)
    : PageDisplay(colours, QueryConsoleWindowSize(output)), modes_(input, output), output_(output) {
  if (ProbeShowsSequencesAsText(output)) {
    player_.emplace(output);
    NoteConsolePlaysSequences(player_->default_attribute());
  }
  NoteConsoleModes(&modes_);
}

ConsoleDisplay::~ConsoleDisplay() {
  // A run that did not finish (an exception on the way out) still leaves
  // the console with its colours reset and its cursor shown.
  if (taken_over() && !finished()) {
    const GuardedConsoleWrite guard;
    Write(TerminalRestoreBytes);
    if (player_) player_->LeaveDefaultColours();
  }
  NoteConsoleModes(nullptr);
}

void ConsoleDisplay::Write(std::string_view bytes) {
  if (player_) {
    player_->Play(bytes);
  } else {
    output_.Send(bytes);
  }
}

TerminalSize ConsoleDisplay::QuerySize() const {
  return QueryConsoleWindowSize(output_.handle());
}

void ConsoleDisplay::WriteFinish(std::string_view bytes, int leave_row) {
  NoteConsoleLeaveRow(leave_row);
  Write(bytes);
  if (player_) player_->LeaveDefaultColours();
}

}  // namespace zobrix::windows
