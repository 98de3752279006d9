// The text page when standard output is a pipe or a file: text at the end.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/screen/display.h"
#include "platform/windows/handle_output.h"

namespace zobrix::windows {

// The same text as on Linux, byte for byte: UTF-8 glyphs, LF line ends.
class WindowsPipeDisplay : public Display {
 public:
  explicit WindowsPipeDisplay(HANDLE output) : output_(output) {}

  void WriteBeforeTakeover(std::string_view text) override;
  void TakeOver(const TextPage&) override {}
  void Update(const TextPage&, bool) override {}
  // A page that was taken over is written as text; otherwise nothing.
  void Finish(const TextPage& page, bool taken_over) override;
  // A line of its own, at once: the page comes only at the end.
  void ShowNotice(const TextPage&, std::string_view line) override {
    if (!finished_) output_.Send(NoticeAsTextLine(line));
  }

 private:
  HandleOutput output_;
  bool finished_ = false;
};

}  // namespace zobrix::windows
