// The text page when standard output is a pipe or a file: text at the end.
#pragma once

#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/terminal/output_channel.h"

namespace zobrix {

class PipeDisplay : public Display {
 public:
  explicit PipeDisplay(int fd) : output_(fd) {}

  void WriteBeforeTakeover(std::string_view text) override;
  void TakeOver(const TextPage&) override {}
  void Update(const TextPage&, bool) override {}
  // A page that was taken over is written as text; otherwise nothing.
  void Finish(const TextPage& page, bool taken_over) override;

 private:
  OutputChannel output_;
  bool finished_ = false;
};

// The colour page as text, so that scripts can read every screen: rows 1
// to the last row with a non-blank cell, trailing blanks removed, every
// byte as its code page 437 glyph in UTF-8, each row ended by "\n".
std::string RenderPageAsText(const TextPage& page);

}  // namespace zobrix
