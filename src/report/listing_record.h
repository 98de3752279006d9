// The listing record (four fixed-width texts per ROM image) and the record table.
#pragma once

#include <cstddef>
#include <vector>

#include "text/fixed_text.h"

namespace zobrix {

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
