// The text page on a terminal, redrawn by sending only the changed cells.
#pragma once

#include <string>
#include <string_view>

#include "platform/posix/output_channel.h"
#include "platform/posix/signal_guard.h"
#include "platform/screen/page_display.h"

namespace zobrix::posix {

// The Display for a terminal on standard output. A resized terminal is
// drawn anew, and so is one the process came back to after a stop; output
// errors end all drawing quietly.
class TerminalDisplay : public PageDisplay {
 public:
  TerminalDisplay(int fd, ColourMode colours);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // Names the terminal's size when it is smaller than the page it showed.
  std::string ShortfallNote() const override;

 private:
  void Write(std::string_view bytes) override { output_.Send(bytes); }
  TerminalSize QuerySize() const override;
  void NoteLeaveRow(int row) override { NoteTerminalLeaveRow(row); }
  bool TakeResizeNotice() override { return TakeTerminalResizeNotice(); }
  bool TakeContinueNotice() override;

  OutputChannel output_;
  int seen_continues_;
};

}  // namespace zobrix::posix
