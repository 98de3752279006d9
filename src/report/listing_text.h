// The text of ZOBLIST.DOC: logo, header, rules, rows and footer of the records.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/listing_record.h"

namespace zobrix {

// The lines above the rows: the logo, the version line, an empty line,
// the column header and its rule.
std::span<const std::string_view> ListingHeadLines();
constexpr std::size_t ListingRowWidth = 75;
// One row of 75 characters: the four fields of the record with the gaps
// that put them under their columns (made without a text on the heap: the
// listing makes one for every image).
std::array<char, ListingRowWidth> ListingRowCharacters(const ListingRecord& record);
// The lines below the rows: a rule, the count of rows, a rule.
std::vector<std::string> ListingFootLines(std::size_t rows);

}  // namespace zobrix
