// Drawing the text page on a console: takeover, coalesced updates, the
// redraws after a resize, and the end.
#include "platform/windows/console_display.h"

#include "platform/screen/cp437.h"
#include "platform/windows/console_ctrl_guard.h"

namespace zobrix::windows {

namespace {

// About 60 redraws a second at most while work goes on.
constexpr auto MinimumDrawInterval = std::chrono::milliseconds(16);

// The probe writes to the console too.
bool ProbeShowsSequencesAsText(HANDLE output) {
  const GuardedConsoleWrite guard;
  return ConsoleShowsSequencesAsText(output);
}

}  // namespace

bool QueryConsoleWindowSize(HANDLE output, TerminalSize& size) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output, &info) == 0) return false;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return false;
  size = TerminalSize{columns, rows};
  return true;
}

ConsoleDisplay::ConsoleDisplay(HANDLE input, HANDLE output, ColourMode colours)
    : modes_(input, output), output_(output), renderer_(colours, QuerySize()) {
  if (ProbeShowsSequencesAsText(output)) {
    player_.emplace(output);
    NoteConsolePlaysSequences(player_->default_attribute());
  }
  NoteConsoleModes(&modes_);
}

ConsoleDisplay::~ConsoleDisplay() {
  // A run that did not finish (an exception on the way out) still leaves
  // the console with its colours reset and its cursor shown.
  if (taken_over_ && !finished_) {
    const GuardedConsoleWrite guard;
    Write(TerminalRestoreBytes);
    if (player_) player_->LeaveDefaultColours();
  }
  NoteConsoleModes(nullptr);
}

void ConsoleDisplay::WriteBeforeTakeover(std::string_view text) {
  const GuardedConsoleWrite guard;
  Write(ConsoleTextToUtf8(text));
}

void ConsoleDisplay::TakeOver(const TextPage& page) {
  if (taken_over_) return;
  taken_over_ = true;
  last_page_ = &page;
  renderer_.Resize(QuerySize());
  Send(renderer_.RenderTakeover(page), page);
  last_draw_ = std::chrono::steady_clock::now();
}

void ConsoleDisplay::Update(const TextPage& page, bool force) {
  last_page_ = &page;
  if (!taken_over_ || finished_) return;
  if (!force && std::chrono::steady_clock::now() - last_draw_ < MinimumDrawInterval) return;
  Draw(page);
}

void ConsoleDisplay::Finish(const TextPage& page, bool taken_over) {
  if (finished_) return;
  finished_ = true;
  if (!taken_over_ && !taken_over) return;
  FollowResize();
  {
    const GuardedConsoleWrite guard;
    NoteConsoleLeaveRow(renderer_.LastShownRow(page));
    Write(renderer_.RenderFinish(page));
    if (player_) player_->LeaveDefaultColours();
  }
  // The cursor stands where the run left it.
  NoteConsoleLeaveRow(0);
}

void ConsoleDisplay::ShowNotice(const TextPage& page, std::string_view line) {
  if (finished_) return;
  if (!taken_over_) {
    const GuardedConsoleWrite guard;
    Write(NoticeAsTextLine(line));
    return;
  }
  // The next draw of the page itself puts the bottom row back.
  const TextPage shown = PageWithNotice(page, line);
  FollowResize();
  Send(renderer_.RenderUpdate(shown), shown);
}

void ConsoleDisplay::LeaveForReport(const TextPage& page) {
  if (!taken_over_) return;
  const GuardedConsoleWrite guard;
  Write(renderer_.RenderLeaveForReport(page));
}

void ConsoleDisplay::RedrawIfNeeded() {
  if (!taken_over_ || finished_ || last_page_ == nullptr) return;
  if (QuerySize() == renderer_.size()) return;
  Draw(*last_page_);
}

TerminalSize ConsoleDisplay::QuerySize() const {
  TerminalSize size;
  if (!QueryConsoleWindowSize(output_.handle(), size)) return TerminalSize{};
  return size;
}

bool ConsoleDisplay::FollowResize() {
  const TerminalSize size = QuerySize();
  if (size == renderer_.size()) return false;
  renderer_.Resize(size);
  return true;
}

void ConsoleDisplay::Draw(const TextPage& page) {
  FollowResize();
  Send(renderer_.RenderUpdate(page), page);
  last_draw_ = std::chrono::steady_clock::now();
}

void ConsoleDisplay::Send(const std::string& bytes, const TextPage& page) {
  const GuardedConsoleWrite guard;
  // Ctrl+C, even while these bytes go out, leaves the cursor below the
  // page they show.
  NoteConsoleLeaveRow(renderer_.LastShownRow(page));
  Write(bytes);
}

void ConsoleDisplay::Write(std::string_view bytes) {
  if (player_) {
    player_->Play(bytes);
  } else {
    output_.Send(bytes);
  }
}

}  // namespace zobrix::windows
