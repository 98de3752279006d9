// The text page on a Windows console, redrawn by sending only the changed
// cells through the console's virtual-terminal mode.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "platform/screen/page_display.h"
#include "platform/windows/console_ctrl_guard.h"
#include "platform/windows/console_modes.h"
#include "platform/windows/console_sequence_player.h"
#include "platform/windows/handle_output.h"

namespace zobrix::windows {

// The Display for a console on standard output: the same bytes a terminal
// gets on Linux. For its lifetime the console draws virtual-terminal
// sequences with UTF-8 code pages (restored when it goes). The console's
// window size is read before each draw; output errors end all drawing
// quietly. A console that shows the sequences as characters (Wine's) gets
// them carried out through its own calls instead.
class ConsoleDisplay : public PageDisplay {
 public:
  ConsoleDisplay(HANDLE input, HANDLE output, ColourMode colours);
  ~ConsoleDisplay() override;
  ConsoleDisplay(const ConsoleDisplay&) = delete;
  ConsoleDisplay& operator=(const ConsoleDisplay&) = delete;

 private:
  void Write(std::string_view bytes) override;
  TerminalSize QuerySize() const override;
  void NoteLeaveRow(int row) override { NoteConsoleLeaveRow(row); }
  void HoldOutput() override { held_.emplace(); }
  void ReleaseOutput() override { held_.reset(); }
  // A console whose buffer is larger than its window sends no event for a
  // new size: the size is compared instead.
  bool TakeResizeNotice() override { return QuerySize() != renderer().size(); }
  void WriteFinish(std::string_view bytes, int leave_row) override;

  // First in, last out: the modes come back after the last bytes.
  ConsoleModes modes_;
  HandleOutput output_;
  std::optional<ConsoleSequencePlayer> player_;
  std::optional<GuardedConsoleWrite> held_;
};

// The size of a console's window (not its buffer); the page's size for a
// handle that is no console.
TerminalSize QueryConsoleWindowSize(HANDLE output);

}  // namespace zobrix::windows
