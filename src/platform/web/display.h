// The display in the page: the text page's cells drawn as they are, with
// the cursor, by the page's own code (no terminal bytes in between).
#pragma once

#include <string_view>

#include "platform/screen/display.h"
#include "platform/screen/text_page.h"

namespace zobrix::web {

class WebDisplay : public Display {
 public:
  WebDisplay();
  // Text before the takeover goes onto a console page of its own, as a
  // terminal shows it.
  void WriteBeforeTakeover(std::string_view text) override;
  void TakeOver(const TextPage& page) override { Draw(page); }
  // The page coalesces what it is given into one drawing a frame.
  void Update(const TextPage& page, bool) override { Draw(page); }
  void Finish(const TextPage& page, bool taken_over) override;
  void ShowNotice(const TextPage& page, std::string_view line) override;

 private:
  static void Draw(const TextPage& page);

  TextPage console_;
};

}  // namespace zobrix::web
