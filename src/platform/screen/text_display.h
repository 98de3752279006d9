// The text page when standard output is a pipe or a file: text at the end.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/screen/display.h"

namespace zobrix {

// The colour page as text, so that scripts can read every screen: rows 1
// to the last row with a non-blank cell, trailing blanks removed, every
// byte as its code page 437 glyph in UTF-8, each row ended by "\n".
std::string RenderPageAsText(const TextPage& page);

// Whether the page is written as text before each wait for a key too: on a
// terminal that cannot place the cursor someone may be typing, and must see
// the field or the prompt first.
enum class PageBeforeWait : bool { Hold, Write };

// The same text on every host, byte for byte: UTF-8 glyphs, LF line ends.
// The host's send writes the bytes.
class TextDisplay : public Display {
 public:
  using Sender = std::function<void(std::string_view bytes)>;
  explicit TextDisplay(Sender send, PageBeforeWait before_wait = PageBeforeWait::Hold)
      : send_(std::move(send)), before_wait_(before_wait) {}
  void WriteBeforeTakeover(std::string_view text) override;
  void TakeOver(const TextPage&) override {}
  // force comes before a wait for a key: the page, when it is written
  // before waits and differs from the one written last.
  void Update(const TextPage& page, bool force) override;
  // A page that was taken over is written as text, unless the same text
  // was the last written; otherwise nothing.
  void Finish(const TextPage& page, bool taken_over) override;
  // A line of its own, at once: the page comes only at the end.
  void ShowNotice(const TextPage&, std::string_view line) override;

 private:
  void SendPage(const TextPage& page);

  Sender send_;
  PageBeforeWait before_wait_;
  std::string last_page_text_;
  bool finished_ = false;
};

}  // namespace zobrix
