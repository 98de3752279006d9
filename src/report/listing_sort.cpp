#include "report/listing_sort.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "report/listing_fields.h"

namespace zobrix {

namespace {

// Eight bytes of a field as one number, first byte highest: numbers
// compare as their bytes do, taken as unsigned values.
std::uint64_t EightBytesAsNumber(const char* bytes) {
  std::uint64_t number;
  std::memcpy(&number, bytes, sizeof number);
  if constexpr (std::endian::native == std::endian::little) number = __builtin_bswap64(number);
  return number;
}

// Byte order of unsigned values without case folding for two fields of one
// width, eight bytes at a time: the sorts compare fields some
// hundred thousand times, and a call of memcmp for each costs more than
// the comparison itself.
template <std::size_t Width>
bool LessInByteOrder(const FixedText<Width>& a, const FixedText<Width>& b) {
  const char* x = a.view().data();
  const char* y = b.view().data();
  std::size_t at = 0;
  for (; at + 8 <= Width; at += 8) {
    const std::uint64_t p = EightBytesAsNumber(x + at);
    const std::uint64_t q = EightBytesAsNumber(y + at);
    if (p != q) return p < q;
  }
  for (; at < Width; ++at) {
    const auto p = static_cast<unsigned char>(x[at]);
    const auto q = static_cast<unsigned char>(y[at]);
    if (p != q) return p < q;
  }
  return false;
}

bool LessByMegabits(const ListingRecord& a, const ListingRecord& b) {
  // Byte order alone would put "16.0 MBit" before "8.00 MBit".
  const std::size_t order_a = MegabitsSizeOrder(a.megabits.view());
  const std::size_t order_b = MegabitsSizeOrder(b.megabits.view());
  if (order_a != order_b) return order_a < order_b;
  // Texts compare as their bytes do, taken as unsigned values.
  return a.megabits.view() < b.megabits.view();
}

// The order of one key as a stateless object, so that the sort inlines it.
template <SortKey Key>
struct LessBy {
  bool operator()(const ListingRecord& a, const ListingRecord& b) const {
    if constexpr (Key == SortKey::Title) return LessInByteOrder(a.title, b.title);
    if constexpr (Key == SortKey::Licensee) return LessInByteOrder(a.licensee, b.licensee);
    if constexpr (Key == SortKey::Megabits) return LessByMegabits(a, b);
    if constexpr (Key == SortKey::FileName) return LessInByteOrder(a.file_name, b.file_name);
  }
};

// Calls use with the order of the key.
template <typename Use>
auto WithOrderOf(SortKey key, const Use& use) {
  switch (key) {
    case SortKey::Title:
      return use(LessBy<SortKey::Title>{});
    case SortKey::Licensee:
      return use(LessBy<SortKey::Licensee>{});
    case SortKey::Megabits:
      return use(LessBy<SortKey::Megabits>{});
    case SortKey::FileName:
      break;
  }
  return use(LessBy<SortKey::FileName>{});
}

// Positions in the table, counted from 0; signed, because the right scan
// may step one place before the left end.
using TablePosition = std::ptrdiff_t;

// The quicksort itself: middle pivot, both scans strict, the left part
// sorted by recursion first; the right part then takes the place of a last
// recursive call, which keeps the stack shallower without changing the
// result.
template <typename Less>
void QuickSortWith(RecordTable& table, TablePosition left, TablePosition right, const Less& less) {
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
    if (left < j) QuickSortWith(table, left, j, less);
    if (i >= right) return;
    left = i;
  }
}

}  // namespace

bool RecordOrder::operator()(const ListingRecord& a, const ListingRecord& b) const {
  return WithOrderOf(key_, [&](const auto& less) { return less(a, b); });
}

void SortRecords(RecordTable& table, SortKey key) {
  if (table.empty()) return;
  const auto right = static_cast<TablePosition>(table.size()) - 1;
  WithOrderOf(key, [&](const auto& less) { QuickSortWith(table, 0, right, less); });
}

}  // namespace zobrix
