// The text page on a terminal, redrawn by sending only the changed cells.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/posix/output_channel.h"
#include "platform/screen/display.h"
#include "platform/screen/terminal_renderer.h"
#include "platform/screen/text_page.h"

namespace zobrix::posix {

// The Display for a terminal on standard output. Redraws at most about 60
// times a second unless forced (before a wait for a key, at the end); a
// resized terminal is drawn anew; output errors end all drawing quietly.
class TerminalDisplay : public Display {
 public:
  TerminalDisplay(int fd, ColourMode colours);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void WriteBeforeTakeover(std::string_view text) override;
  void TakeOver(const TextPage& page) override;
  void Update(const TextPage& page, bool force) override;
  void Finish(const TextPage& page, bool taken_over) override;
  void ShowNotice(const TextPage& page, std::string_view line) override;

  void LeaveForReport(const TextPage& page) override;
  // Names the terminal's size when it is smaller than the page it showed.
  std::string ShortfallNote() const override;

  // For a wait for a key: redraws the page the display was last given if
  // the terminal was resized, or the process stopped and went on,
  // meanwhile. That page belongs to the machine, which lives as long as
  // the wait.
  void RedrawIfNeeded();

 private:
  TerminalSize QuerySize() const;
  void FollowResize(bool resize_noticed);
  bool TakeContinueNotice();
  void Draw(const TextPage& page);
  void Send(const std::string& bytes, const TextPage& page);

  OutputChannel output_;
  TerminalRenderer renderer_;
  const TextPage* last_page_ = nullptr;
  bool taken_over_ = false;
  bool finished_ = false;
  int seen_continues_;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace zobrix::posix
