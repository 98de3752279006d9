// The listing's order: an in-place quicksort of the record table by one field.
#pragma once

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

// The order of one sort key: true when the first record's field is less
// than the second's, false when they are equal. Texts compare byte by
// byte as unsigned values; megabits by the image size the text names.
class RecordOrder {
 public:
  explicit constexpr RecordOrder(SortKey key) : key_(key) {}
  bool operator()(const ListingRecord& a, const ListingRecord& b) const;

 private:
  SortKey key_;
};

// Sorts the whole table ascending by the key's field; an empty table is
// left alone. Not stable: rows with equal keys end in the order that the
// partitioning makes of the order they had.
void SortRecords(RecordTable& table, SortKey key);

}  // namespace zobrix
