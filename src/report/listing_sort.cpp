// The quicksort of the listing's record table and its four comparisons.
#include "report/listing_sort.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "report/listing_fields.h"

namespace zobrix {

namespace {

// Byte order of unsigned values without case folding; a text that is the
// beginning of another is the lesser one.
bool LessInByteOrder(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

bool LessByTitle(const ListingRecord& a, const ListingRecord& b) {
  return LessInByteOrder(a.title.view(), b.title.view());
}

bool LessByLicensee(const ListingRecord& a, const ListingRecord& b) {
  return LessInByteOrder(a.licensee.view(), b.licensee.view());
}

bool LessByMegabits(const ListingRecord& a, const ListingRecord& b) {
  // Byte order alone would put "16.0 MBit" before "8.00 MBit".
  const std::size_t order_a = MegabitsSizeOrder(a.megabits.view());
  const std::size_t order_b = MegabitsSizeOrder(b.megabits.view());
  if (order_a != order_b) return order_a < order_b;
  return LessInByteOrder(a.megabits.view(), b.megabits.view());
}

bool LessByFileName(const ListingRecord& a, const ListingRecord& b) {
  return LessInByteOrder(a.file_name.view(), b.file_name.view());
}

RecordLess ComparisonFor(SortKey key) {
  switch (key) {
    case SortKey::Title:
      return LessByTitle;
    case SortKey::Licensee:
      return LessByLicensee;
    case SortKey::Megabits:
      return LessByMegabits;
    case SortKey::FileName:
      return LessByFileName;
  }
  return LessByFileName;
}

void SortRecords(RecordTable& table, RecordLess less) {
  if (table.empty()) return;
  QuickSortRange(table, 0, static_cast<TablePosition>(table.size()) - 1, less);
}

void QuickSortRange(RecordTable& table, TablePosition left, TablePosition right, RecordLess less) {
  // The left part is sorted by recursion first; the right part then takes
  // the place of a last recursive call, which keeps the stack shallower
  // without changing the result.
  while (true) {
    TablePosition i = left;
    TablePosition j = right;
    // The pivot stays this record even when the swaps move its reference.
    const ListingRecord& pivot = *table[static_cast<std::size_t>((left + right) / 2)];
    do {
      while (less(*table[static_cast<std::size_t>(i)], pivot)) ++i;
      while (less(pivot, *table[static_cast<std::size_t>(j)])) --j;
      if (i <= j) {
        std::swap(table[static_cast<std::size_t>(i)], table[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (left < j) QuickSortRange(table, left, j, less);
    if (i >= right) return;
    left = i;
  }
}

}  // namespace zobrix
