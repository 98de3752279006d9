// Fuzz target: the listing's sort on record tables of up to 8192 records,
// against a plain reference of the listing's quicksort.
//
// Input: the sort key (1 to 4 by the byte's value), two bytes for the
// record count (up to 8192), two bytes that pick pairs of records to
// compare, then four bytes per
// record, one per field; records beyond the input take their bytes from a
// generator seeded by the input. Each byte picks a short text from a small
// alphabet (blanks, letters, bytes above 127), so that equal keys are
// common; a megabits byte picks one of the listing's megabits texts or an
// unknown one.
//
// What must hold, for every input:
// - SortRecords gives a permutation of the table, ascending by the key
//   (texts byte by byte as unsigned values, megabits by the size they name,
//   unknown texts last);
// - the order, equal keys included, is exactly that of the reference
//   quicksort (middle pivot, both scans strict, the left part first), both
//   for one sort and for the listing's two (by file name, then by the key);
// - RecordOrder, the order the sort uses, says the same as the reference
//   comparison for neighbouring records of the input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "report/listing_sort.h"

namespace zobrix::fuzz {
namespace {

constexpr std::size_t MaxRecords = 8192;
constexpr std::array<char, 8> Alphabet = {'A', 'B', 'a', ' ', '~', '\x80', '\xFF', '0'};

// The megabits texts of the listing, smallest size first, and one no size
// gives.
constexpr std::array<std::string_view, 18> MegabitsTexts = {
    "0.25 MBit", "0.50 MBit", "1.00 MBit", "2.00 MBit", "4.00 MBit", "8.00 MBit",
    "16.0 MBit", "32.0 MBit", "64.0 MBit", " 128 MBit", " 256 MBit", " 512 MBit",
    "1.00 GBit", "2.00 GBit", "4.00 GBit", "8.00 GBit", "16.0 GBit", "?????????"};

std::string TextOf(std::uint8_t byte) {
  std::string text(1, Alphabet[byte & 7]);
  text.append(static_cast<std::size_t>(byte >> 6), Alphabet[(byte >> 3) & 7]);
  return text;
}

ListingRecord RecordOf(const std::array<std::uint8_t, 4>& bytes) {
  ListingRecord record;
  record.file_name = FixedText<FileNameColumnWidth>(TextOf(bytes[0]));
  record.title = FixedText<TitleFieldWidth>(TextOf(bytes[1]));
  record.licensee = FixedText<LicenseeFieldWidth>(TextOf(bytes[2]));
  record.megabits = FixedText<MegabitsFieldWidth>(MegabitsTexts[bytes[3] % MegabitsTexts.size()]);
  return record;
}

bool BytesLess(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The size a megabits text names, in megabits; unknown texts after all.
double MegabitsValue(std::string_view text) {
  const std::string_view unit = text.substr(4);
  double scale = 0;
  if (unit == " MBit") scale = 1;
  if (unit == " GBit") scale = 1024;
  const std::string number(text.substr(0, 4));
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (scale == 0 || end != number.c_str() + number.size()) return 1e30;
  return value * scale;
}

bool ReferenceLess(SortKey key, const ListingRecord& a, const ListingRecord& b) {
  switch (key) {
    case SortKey::Title:
      return BytesLess(a.title.view(), b.title.view());
    case SortKey::Licensee:
      return BytesLess(a.licensee.view(), b.licensee.view());
    case SortKey::Megabits: {
      const double x = MegabitsValue(a.megabits.view());
      const double y = MegabitsValue(b.megabits.view());
      if (x != y) return x < y;
      return BytesLess(a.megabits.view(), b.megabits.view());
    }
    case SortKey::FileName:
      return BytesLess(a.file_name.view(), b.file_name.view());
  }
  return false;
}

// The listing's quicksort on positions 1 to count, as it is written down.
void ReferenceQuickSort(RecordTable& table, SortKey key, int left, int right) {
  const auto at = [&table](int position) -> const ListingRecord*& {
    return table[static_cast<std::size_t>(position - 1)];
  };
  int i = left;
  int j = right;
  const ListingRecord* pivot = at((left + right) / 2);
  do {
    while (ReferenceLess(key, *at(i), *pivot)) ++i;
    while (ReferenceLess(key, *pivot, *at(j))) --j;
    if (i <= j) {
      std::swap(at(i), at(j));
      ++i;
      --j;
    }
  } while (i <= j);
  if (left < j) ReferenceQuickSort(table, key, left, j);
  if (i < right) ReferenceQuickSort(table, key, i, right);
}

void ReferenceSort(RecordTable& table, SortKey key) {
  if (!table.empty()) ReferenceQuickSort(table, key, 1, static_cast<int>(table.size()));
}

void CheckSorted(const RecordTable& before, const RecordTable& after, SortKey key) {
  RecordTable a = before;
  RecordTable b = after;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  Require(a == b, "the sort is no permutation of the table");
  for (std::size_t k = 1; k < after.size(); ++k) {
    Require(!ReferenceLess(key, *after[k], *after[k - 1]), "the sorted table is out of order",
            std::to_string(k));
  }
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  if (size < 5) return 0;
  const auto key = static_cast<SortKey>(data[0] % 4 + 1);
  const std::size_t count = (static_cast<std::size_t>(data[1]) << 8 | data[2]) % (MaxRecords + 1);
  const std::size_t pair_step = (static_cast<std::size_t>(data[3]) << 8 | data[4]) % 64 + 1;

  std::uint32_t state = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) state = (state ^ data[i]) * 16777619u;
  std::deque<ListingRecord> records;  // never moves what it holds
  for (std::size_t r = 0; r < count; ++r) {
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t f = 0; f < 4; ++f) {
      const std::size_t at = 5 + r * 4 + f;
      state = state * 1103515245u + 12345u;
      bytes[f] = at < size ? data[at] : static_cast<std::uint8_t>(state >> 16);
    }
    records.push_back(RecordOf(bytes));
  }
  RecordTable table;
  for (const ListingRecord& record : records) table.push_back(&record);

  RecordTable sorted = table;
  SortRecords(sorted, key);
  RecordTable reference = table;
  ReferenceSort(reference, key);
  CheckSorted(table, sorted, key);
  Require(sorted == reference, "the order differs from the reference quicksort");

  // The listing's two sorts.
  RecordTable listing = table;
  SortRecords(listing, SortKey::FileName);
  SortRecords(listing, key);
  RecordTable listing_reference = table;
  ReferenceSort(listing_reference, SortKey::FileName);
  ReferenceSort(listing_reference, key);
  Require(listing == listing_reference, "the listing's two sorts differ from the reference");

  const RecordOrder order(key);
  for (std::size_t a = 0; a + pair_step < count; a += pair_step) {
    const ListingRecord& x = *table[a];
    const ListingRecord& y = *table[a + pair_step];
    Require(order(x, y) == ReferenceLess(key, x, y), "RecordOrder differs from the reference",
            std::to_string(a));
  }

  return 0;
}
