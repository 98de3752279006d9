// Drawing the text page on a terminal: takeover, coalesced updates, the
// redraws after a resize or a stop, and the end.
#include "platform/posix/terminal_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/posix/signal_guard.h"
#include "platform/screen/cp437.h"

namespace zobrix::posix {

namespace {

// About 60 redraws a second at most while work goes on.
constexpr auto MinimumDrawInterval = std::chrono::milliseconds(16);

}  // namespace

TerminalDisplay::TerminalDisplay(int fd, ColourMode colours)
    : output_(fd), renderer_(colours, QuerySize()), seen_continues_(TerminalContinueCount()) {}

TerminalDisplay::~TerminalDisplay() {
  // A run that did not finish (an exception on the way out) still leaves
  // the terminal with its colours reset and its cursor shown.
  if (taken_over_ && !finished_) output_.Send(TerminalRestoreBytes);
}

void TerminalDisplay::WriteBeforeTakeover(std::string_view text) {
  output_.Send(ConsoleTextToUtf8(text));
}

void TerminalDisplay::TakeOver(const TextPage& page) {
  if (taken_over_) return;
  taken_over_ = true;
  last_page_ = &page;
  TakeTerminalResizeNotice();
  TakeContinueNotice();
  renderer_.Resize(QuerySize());
  Send(renderer_.RenderTakeover(page), page);
  last_draw_ = std::chrono::steady_clock::now();
}

void TerminalDisplay::Update(const TextPage& page, bool force) {
  last_page_ = &page;
  if (!taken_over_ || finished_) return;
  // After a stop the shell's text stands where the page was: at once.
  const bool continued = TakeContinueNotice();
  if (continued) renderer_.ForgetTerminal();
  if (!force && !continued && std::chrono::steady_clock::now() - last_draw_ < MinimumDrawInterval) {
    return;
  }
  Draw(page);
}

void TerminalDisplay::Finish(const TextPage& page, bool taken_over) {
  if (finished_) return;
  finished_ = true;
  if (!taken_over_ && !taken_over) return;
  FollowResize(TakeTerminalResizeNotice());
  if (TakeContinueNotice()) renderer_.ForgetTerminal();
  output_.Send(renderer_.RenderFinish(page));
  // The cursor stands where the run left it.
  NoteTerminalLeaveRow(0);
}

void TerminalDisplay::ShowNotice(const TextPage& page, std::string_view line) {
  if (finished_) return;
  if (!taken_over_) {
    output_.Send(NoticeAsTextLine(line));
    return;
  }
  // The next draw of the page itself puts the bottom row back.
  const TextPage shown = PageWithNotice(page, line);
  FollowResize(TakeTerminalResizeNotice());
  Send(renderer_.RenderUpdate(shown), shown);
}

void TerminalDisplay::LeaveForReport(const TextPage& page) {
  if (!taken_over_) return;
  output_.Send(renderer_.RenderLeaveForReport(page));
}

std::string TerminalDisplay::ShortfallNote() const {
  const TerminalSize size = renderer_.size();
  if (!finished_ || !taken_over_ || (size.columns >= PageColumns && size.rows >= PageRows)) {
    return {};
  }
  return "zobrix: the page needs " + std::to_string(PageColumns) + "x" + std::to_string(PageRows) +
         "; this terminal is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
         "\n";
}

void TerminalDisplay::RedrawIfNeeded() {
  if (!taken_over_ || finished_ || last_page_ == nullptr) return;
  const bool continued = TakeContinueNotice();
  const bool resized = TakeTerminalResizeNotice();
  if (!continued && !resized) return;
  renderer_.Resize(QuerySize());
  if (continued) renderer_.ForgetTerminal();
  Draw(*last_page_);
}

TerminalSize TerminalDisplay::QuerySize() const {
  winsize window{};
  if (ioctl(output_.fd(), TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    return TerminalSize{window.ws_col, window.ws_row};
  }
  return TerminalSize{};
}

void TerminalDisplay::FollowResize(bool resize_noticed) {
  const TerminalSize size = QuerySize();
  if (resize_noticed || size != renderer_.size()) renderer_.Resize(size);
}

bool TerminalDisplay::TakeContinueNotice() {
  const int continues = TerminalContinueCount();
  if (continues == seen_continues_) return false;
  seen_continues_ = continues;
  return true;
}

void TerminalDisplay::Draw(const TextPage& page) {
  FollowResize(TakeTerminalResizeNotice());
  Send(renderer_.RenderUpdate(page), page);
  last_draw_ = std::chrono::steady_clock::now();
}

void TerminalDisplay::Send(const std::string& bytes, const TextPage& page) {
  // A signal that ends or stops the run, even while these bytes go out,
  // leaves the cursor below the page they show.
  NoteTerminalLeaveRow(renderer_.LastShownRow(page));
  output_.Send(bytes);
}

}  // namespace zobrix::posix
