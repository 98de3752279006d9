// The listing record (four fixed-width texts per ROM image) and the record table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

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
  static constexpr std::size_t width() { return Width; }

 private:
  std::array<char, Width> characters_;
};

constexpr std::size_t FileNameColumnWidth = 12;
constexpr std::size_t TitleFieldWidth = 16;
constexpr std::size_t LicenseeFieldWidth = 26;
constexpr std::size_t MegabitsFieldWidth = 9;

struct ListingRecord {
  FixedText<FileNameColumnWidth> file_name;
  FixedText<TitleFieldWidth> title;
  FixedText<LicenseeFieldWidth> licensee;
  FixedText<MegabitsFieldWidth> megabits;
};

// References to the records in the order of the listing. The sort swaps
// these references; the records themselves never move.
using RecordTable = std::vector<const ListingRecord*>;

}  // namespace zobrix
