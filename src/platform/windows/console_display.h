// The text page on a Windows console, redrawn by sending only the changed
// cells through the console's virtual-terminal mode.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/display.h"
#include "platform/screen/terminal_renderer.h"
#include "platform/screen/text_page.h"
#include "platform/windows/console_modes.h"
#include "platform/windows/console_sequence_player.h"
#include "platform/windows/handle_output.h"

namespace zobrix::windows {

// The Display for a console on standard output: the same bytes a terminal
// gets on Linux. For its lifetime the console draws virtual-terminal
// sequences with UTF-8 code pages (restored when it goes). Redraws at most
// about 60 times a second unless forced; the console's window size is read
// before each draw, and a new size draws the page anew; output errors end
// all drawing quietly. A console that shows the sequences as characters
// (Wine's) gets them carried out through its own calls instead.
class ConsoleDisplay : public Display {
 public:
  ConsoleDisplay(HANDLE input, HANDLE output, ColourMode colours);
  ~ConsoleDisplay() override;
  ConsoleDisplay(const ConsoleDisplay&) = delete;
  ConsoleDisplay& operator=(const ConsoleDisplay&) = delete;

  void WriteBeforeTakeover(std::string_view text) override;
  void TakeOver(const TextPage& page) override;
  void Update(const TextPage& page, bool force) override;
  void Finish(const TextPage& page, bool taken_over) override;
  void ShowNotice(const TextPage& page, std::string_view line) override;
  void LeaveForReport(const TextPage& page) override;

  // For a wait for a key: redraws the page the display was last given if
  // the console's window has a new size. That page belongs to the machine,
  // which lives as long as the wait.
  void RedrawIfNeeded();

 private:
  TerminalSize QuerySize() const;
  bool FollowResize();
  void Draw(const TextPage& page);
  void Send(const std::string& bytes, const TextPage& page);
  void Write(std::string_view bytes);

  // First in, last out: the modes come back after the last bytes.
  ConsoleModes modes_;
  HandleOutput output_;
  std::optional<ConsoleSequencePlayer> player_;
  TerminalRenderer renderer_;
  const TextPage* last_page_ = nullptr;
  bool taken_over_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

// The size of a console's window (not its buffer); nothing for a handle
// that is no console.
bool QueryConsoleWindowSize(HANDLE output, TerminalSize& size);

}  // namespace zobrix::windows
