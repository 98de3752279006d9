// The listing's order: an in-place quicksort of the record table by one field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "report/listing_record.h"

namespace zobrix {

// The sort keys as the prompt offers them.
enum class SortKey : std::uint8_t {
  Title = 1,
  Licensee = 2,
  Megabits = 3,
  FileName = 4,
};

// True when the first record's field is less than the second's; false
// when they are equal. Texts compare byte by byte as unsigned values.
using RecordLess = bool (*)(const ListingRecord&, const ListingRecord&);

bool LessByTitle(const ListingRecord& a, const ListingRecord& b);
bool LessByLicensee(const ListingRecord& a, const ListingRecord& b);
// By the image size that the megabits text names.
bool LessByMegabits(const ListingRecord& a, const ListingRecord& b);
bool LessByFileName(const ListingRecord& a, const ListingRecord& b);

RecordLess ComparisonFor(SortKey key);

// Positions in the table, counted from 0; signed, because the right scan
// may step one place before the left end.
using TablePosition = std::ptrdiff_t;

// Sorts the whole table ascending with the comparison; an empty table is
// left alone. Not stable: rows with equal keys end in the order that the
// partitioning makes of the order they had.
void SortRecords(RecordTable& table, RecordLess less);
// Sorts positions left to right (left <= right) of the table.
void QuickSortRange(RecordTable& table, TablePosition left, TablePosition right, RecordLess less);

}  // namespace zobrix
