// The fixed texts of the help pages and the form of each page's example.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "shell/help_pages.h"

namespace zobrix {

// Where a page writes its example, and where it leaves the cursor.
enum class ExampleForm {
  Block,           // two lines on the rows below the label, each with a line end
  SameLine,        // on the label's row after the label, then a line end
  SameLinePlaced,  // on the label's row after the label, then the cursor to column 1 below
};

struct HelpPageText {
  std::span<const std::string_view> lines;  // the title, the body, then the example
  ExampleForm form;

  // The example: two lines in a block, else one text on the same line.
  std::size_t example_size() const { return form == ExampleForm::Block ? 2 : 1; }
  std::string_view title() const { return lines.front(); }
  std::span<const std::string_view> body() const {
    return lines.subspan(1, lines.size() - 1 - example_size());
  }
  std::span<const std::string_view> example() const { return lines.last(example_size()); }
};

const HelpPageText& HelpPageTextOf(HelpPage page);

}  // namespace zobrix
