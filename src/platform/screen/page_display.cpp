// Drawing the text page: takeover, coalesced updates, the redraws after a
// resize or a stop, and the end.
#include "platform/screen/page_display.h"

#include "platform/screen/cp437.h"

namespace zobrix {

namespace {

// About 60 redraws a second at most while work goes on.
constexpr auto MinimumDrawInterval = std::chrono::milliseconds(16);

}  // namespace

class PageDisplay::HeldOutput {
 public:
  explicit HeldOutput(PageDisplay& display) : display_(display) { display_.HoldOutput(); }
  ~HeldOutput() { display_.ReleaseOutput(); }
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

 private:
  PageDisplay& display_;
};

void PageDisplay::WriteBeforeTakeover(std::string_view text) {
  const HeldOutput held(*this);
  Write(ConsoleTextToUtf8(text));
}

void PageDisplay::TakeOver(const TextPage& page) {
  if (taken_over_) return;
  taken_over_ = true;
  last_page_ = &page;
  TakeResizeNotice();
  TakeContinueNotice();
  renderer_.Resize(QuerySize());
  Send(renderer_.RenderTakeover(page), page);
  last_draw_ = std::chrono::steady_clock::now();
}

void PageDisplay::Update(const TextPage& page, bool force) {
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

void PageDisplay::Finish(const TextPage& page, bool taken_over) {
  if (finished_) return;
  finished_ = true;
  if (!taken_over_ && !taken_over) return;
  FollowResize(TakeResizeNotice());
  if (TakeContinueNotice()) renderer_.ForgetTerminal();
  {
    const HeldOutput held(*this);
    const int leave_row = renderer_.LastShownRow(page);
    WriteFinish(renderer_.RenderFinish(page), leave_row);
  }
  // The cursor stands where the run left it.
  NoteLeaveRow(0);
}

void PageDisplay::ShowNotice(const TextPage& page, std::string_view line) {
  if (finished_) return;
  if (!taken_over_) {
    const HeldOutput held(*this);
    Write(NoticeAsTextLine(line));
    return;
  }
  // The next draw of the page itself puts the bottom row back.
  const TextPage shown = PageWithNotice(page, line);
  FollowResize(TakeResizeNotice());
  Send(renderer_.RenderUpdate(shown), shown);
}

void PageDisplay::LeaveForReport(const TextPage& page) {
  if (!taken_over_) return;
  const HeldOutput held(*this);
  Write(renderer_.RenderLeaveForReport(page));
}

void PageDisplay::RedrawIfNeeded() {
  if (!taken_over_ || finished_ || last_page_ == nullptr) return;
  const bool continued = TakeContinueNotice();
  const bool resized = TakeResizeNotice();
  if (!continued && !resized) return;
  renderer_.Resize(QuerySize());
  if (continued) renderer_.ForgetTerminal();
  Draw(*last_page_);
}

void PageDisplay::FollowResize(bool resize_noticed) {
  const TerminalSize size = QuerySize();
  if (resize_noticed || size != renderer_.size()) renderer_.Resize(size);
}

void PageDisplay::Draw(const TextPage& page) {
  FollowResize(TakeResizeNotice());
  Send(renderer_.RenderUpdate(page), page);
  last_draw_ = std::chrono::steady_clock::now();
}

void PageDisplay::Send(const std::string& bytes, const TextPage& page) {
  const HeldOutput held(*this);
  // A signal or control event that ends or stops the run, even while these
  // bytes go out, leaves the cursor below the page they show.
  NoteLeaveRow(renderer_.LastShownRow(page));
  Write(bytes);
}

}  // namespace zobrix
