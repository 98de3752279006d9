// The text page on a terminal or console, redrawn by sending only the
// changed cells: what both hosts do alike.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/screen/display.h"
#include "platform/screen/terminal_renderer.h"
#include "platform/screen/text_page.h"

namespace zobrix {

// Redraws at most about 60 times a second unless forced (before a wait for
// a key, at the end); a terminal of a new size is drawn anew. The host
// writes the bytes, knows the size and keeps the row its signal or control
// handler leaves the cursor below.
class PageDisplay : public Display {
 public:
  void WriteBeforeTakeover(std::string_view text) override;
  void TakeOver(const TextPage& page) override;
  void Update(const TextPage& page, bool force) override;
  void Finish(const TextPage& page, bool taken_over) override;
  void ShowNotice(const TextPage& page, std::string_view line) override;
  void LeaveForReport(const TextPage& page) override;

  // For a wait for a key: redraws the page the display was last given if
  // the terminal has a new size, or was written by someone else,
  // meanwhile. That page belongs to the machine, which lives as long as
  // the wait.
  void RedrawIfNeeded();

 protected:
  PageDisplay(ColourMode colours, TerminalSize size) : renderer_(colours, size) {}

  virtual void Write(std::string_view bytes) = 0;
  virtual TerminalSize QuerySize() const = 0;
  virtual void NoteLeaveRow(int row) = 0;
  // Held around each batch of writes and the leave row that goes with it.
  virtual void HoldOutput() {}
  virtual void ReleaseOutput() {}
  // True once for each new size the host was told of or found.
  virtual bool TakeResizeNotice() = 0;
  // True once after someone else wrote to the terminal (a stop and go on).
  virtual bool TakeContinueNotice() { return false; }
  // The bytes of the end of the run.
  virtual void WriteFinish(std::string_view bytes, int /*leave_row*/) { Write(bytes); }

  const TerminalRenderer& renderer() const { return renderer_; }
  bool taken_over() const { return taken_over_; }
  bool finished() const { return finished_; }

 private:
  class HeldOutput;

  void FollowResize(bool resize_noticed);
  void Draw(const TextPage& page);
  void Send(const std::string& bytes, const TextPage& page);

  TerminalRenderer renderer_;
  const TextPage* last_page_ = nullptr;
  bool taken_over_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace zobrix
