// Where the text page is shown: a terminal, a pipe, or nowhere (tests).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen/text_page.h"

namespace zobrix {

class Display {
 public:
  virtual ~Display() = default;
  // Console output made before the page was taken over, as it comes; a
  // line end arrives as "\n". Bytes are code page 437.
  virtual void WriteBeforeTakeover(std::string_view text) = 0;
  // The first page operation of the run: the display now shows the page.
  virtual void TakeOver(const TextPage& page) = 0;
  // The page changed. force: draw now (before a wait for a key); otherwise
  // the display may coalesce redraws.
  virtual void Update(const TextPage& page, bool force) = 0;
  // The run ends: final draw, cursor where the page's cursor is, colours
  // and terminal modes restored. taken_over tells whether the page was
  // ever taken over. Safe to call more than once.
  virtual void Finish(const TextPage& page, bool taken_over) = 0;
  // A line that says why the run stands still (it waits for another run),
  // shown at once without changing the page: on a pipe, and on a terminal
  // before the takeover, as a line of its own; on a terminal that shows the
  // page, on its bottom row until the page is drawn again.
  virtual void ShowNotice(const TextPage& page, std::string_view line) = 0;
  // After Finish, before a report line on standard error: a terminal shows
  // its cursor and puts it at the start of the line below the page. A pipe
  // or file needs nothing: its text ends with a line end.
  virtual void LeaveForReport(const TextPage&) {}
  // After Finish: a line for standard error when the page could not be
  // shown whole (a terminal smaller than the page); empty otherwise.
  virtual std::string ShortfallNote() const { return {}; }
};

// A notice as a line of its own on a pipe or a terminal: every byte a glyph,
// then the line end.
std::string NoticeAsTextLine(std::string_view line);
// The page as a terminal shows it with a notice on its bottom row (cut at
// the last column but one, so that nothing scrolls).
TextPage PageWithNotice(const TextPage& page, std::string_view line);

// Shows nothing; for the test machine.
class NullDisplay : public Display {
 public:
  void WriteBeforeTakeover(std::string_view text) override { before_takeover_.append(text); }
  void TakeOver(const TextPage&) override {}
  void Update(const TextPage&, bool) override {
    if (on_update_) on_update_();
  }
  // Runs after every change of the page, for a test that watches it.
  void WatchUpdates(std::function<void()> watch) { on_update_ = std::move(watch); }
  void Finish(const TextPage&, bool) override {}
  void ShowNotice(const TextPage&, std::string_view line) override { notices_.emplace_back(line); }
  std::string_view written_before_takeover() const { return before_takeover_; }
  const std::vector<std::string>& notices() const { return notices_; }

 private:
  std::string before_takeover_;
  std::vector<std::string> notices_;
  std::function<void()> on_update_;
};

}  // namespace zobrix
