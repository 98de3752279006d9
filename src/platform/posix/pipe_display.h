// The text page when standard output is a pipe or a file: text at the end.
#pragma once

#include <string_view>

#include "platform/posix/output_channel.h"
#include "platform/screen/text_display.h"

namespace zobrix::posix {

using zobrix::PageBeforeWait;

class PipeDisplay : public TextDisplay {
 public:
  explicit PipeDisplay(int fd, PageBeforeWait before_wait = PageBeforeWait::Hold)
      : TextDisplay(before_wait), output_(fd) {}

 private:
  void Send(std::string_view bytes) override { output_.Send(bytes); }

  OutputChannel output_;
};

}  // namespace zobrix::posix
