// A text of a fixed width: cut when longer, filled with spaces when shorter.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace zobrix {

// A text that always holds exactly Width characters: longer text is cut,
// shorter text is filled with spaces.
template <std::size_t Width>
class FixedText {
 public:
  FixedText() { characters_.fill(' '); }
  explicit FixedText(std::string_view text) {
    characters_.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), Width), characters_.begin());
  }

  std::string_view view() const { return {characters_.data(), Width}; }

 private:
  std::array<char, Width> characters_;
};

}  // namespace zobrix
