// The text page when standard output is a pipe or a file: text at the end.
#pragma once

#include <string>
#include <string_view>

#include "platform/posix/output_channel.h"
#include "platform/screen/display.h"
#include "platform/screen/page_text.h"

namespace zobrix::posix {

class PipeDisplay : public Display {
 public:
  explicit PipeDisplay(int fd) : output_(fd) {}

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
  OutputChannel output_;
  bool finished_ = false;
};

}  // namespace zobrix::posix
