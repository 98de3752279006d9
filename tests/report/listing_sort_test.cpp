// Tests of the listing sort: the order the quicksort makes and its comparisons.
#include "report/listing_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "report/listing_fields.h"
#include "report/listing_record.h"

namespace zobrix {
namespace {

// Returns an owned string, so the text can be stored in RecordValues and two texts can be compared
// by value in the size test.
std::string MegabitsField(std::uint32_t file_size) {
  return std::string(MegabitsFieldText(file_size));
}

// Plain text for one record, before it is fitted to the field widths. The defaults let a case
// about titles or file names give just the first two values, as in {"A", "SAME"}.
struct RecordValues {
  std::string file_name;
  std::string title;
  std::string licensee = "Nintendo";
  std::string megabits = "0.25 MBit";
};

// Records held in a deque so that the table's references stay valid.
class Records {
 public:
  // The table starts in the order of rows, so a case fixes exactly what the sort is given. It
  // points into this object's own deque: the table of a copy would still point at the original's
  // records.
  explicit Records(const std::vector<RecordValues>& rows) {
    for (const RecordValues& values : rows) {
      ListingRecord record;
      record.file_name = FixedText<FileNameColumnWidth>(values.file_name);
      record.title = FixedText<TitleFieldWidth>(values.title);
      record.licensee = FixedText<LicenseeFieldWidth>(values.licensee);
      record.megabits = FixedText<MegabitsFieldWidth>(values.megabits);
      records_.push_back(record);
      // The address has to be that of the deque's element, taken after the push; the local record
      // ends with this round of the loop.
      table_.push_back(&records_.back());
    }
  }
  // Handed out by mutable reference so that SortRecords can reorder the pointers. The records stay
  // where they are in the deque, and FileNames shows the new order.
  RecordTable& table() { return table_; }
  // The first word of each file-name column, in table order.
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const ListingRecord* record : table_) {
      const std::string_view column = record->file_name.view();
      // The column is padded with spaces, so the name ends at the first one. A name that fills the
      // column has none: find then gives npos and substr takes the whole column. Test names must
      // therefore hold no spaces themselves.
      names.emplace_back(column.substr(0, column.find(' ')));
    }
    return names;
  }

 private:
  std::deque<ListingRecord> records_;
  RecordTable table_;
};

struct OrderCase {
  const char* name;
  std::vector<RecordValues> records;  // in the table's order before the sort
  SortKey key;
  // The file names in sorted order, as FileNames gives them, without padding.
  std::vector<std::string> expected;
  // GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
  friend void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }
};

class ListingSortOrderTest : public ::testing::TestWithParam<OrderCase> {};

// The whole sequence is compared, including the places of records with equal keys. A stable sort
// would fail here: A, B, C with one title must end as C, B, A.
TEST_P(ListingSortOrderTest, SortsIntoTheOrderOfThePartitioning) {
  const OrderCase& c = GetParam();
  Records records(c.records);
  SortRecords(records.table(), c.key);
  EXPECT_EQ(records.FileNames(), c.expected);
}

// The orders of equal titles are those of a partition around the middle record that swaps equal
// keys too. With five, swapping from the ends inwards gives E, D, C, B, A; the outer pairs E, D
// and B, A are then swapped in their turn, which gives D, E, C, A, B.
INSTANTIATE_TEST_SUITE_P(
    Examples, ListingSortOrderTest,
    ::testing::Values(
        OrderCase{"ThreeEqualTitles",
                  {{"A", "SAME"}, {"B", "SAME"}, {"C", "SAME"}},
                  SortKey::Title,
                  {"C", "B", "A"}},
        OrderCase{"FiveEqualTitles",
                  {{"A", "SAME"}, {"B", "SAME"}, {"C", "SAME"}, {"D", "SAME"}, {"E", "SAME"}},
                  SortKey::Title,
                  {"D", "E", "C", "A", "B"}},
        OrderCase{"TwoPairsOfEqualTitles",
                  {{"A", "Y"}, {"B", "X"}, {"C", "Y"}, {"D", "X"}},
                  SortKey::Title,
                  {"D", "B", "A", "C"}},
        OrderCase{"FileNamesBackwards",
                  {{"E", ""}, {"D", ""}, {"C", ""}, {"B", ""}, {"A", ""}},
                  SortKey::FileName,
                  {"A", "B", "C", "D", "E"}},
        OrderCase{"OneRecord", {{"A", "T"}}, SortKey::Title, {"A"}},
        OrderCase{"NoRecords", {}, SortKey::Title, {}},
        OrderCase{"MegabitsOfTheClassicSizes",
                  {{"A", "", "", "4.00 MBit"},
                   {"B", "", "", "0.50 MBit"},
                   {"C", "", "", "2.00 MBit"},
                   {"D", "", "", "0.25 MBit"},
                   {"E", "", "", "1.00 MBit"}},
                  SortKey::Megabits,
                  {"D", "B", "E", "C", "A"}},
        // "16.0 MBit" is less than "4.00 MBit" byte by byte, but names the
        // larger image.
        OrderCase{"MegabitsOfLargeImagesBySize",
                  {{"A", "", "", "16.0 MBit"},
                   {"B", "", "", "4.00 MBit"},
                   {"C", "", "", "1.00 GBit"},
                   {"D", "", "", "8.00 MBit"},
                   {"E", "", "", " 128 MBit"}},
                  SortKey::Megabits,
                  {"B", "D", "A", "E", "C"}},
        // The space that fills the shorter name sorts before any letter.
        OrderCase{
            "LicenseePrefixFirst",
            {{"A", "", "Nintendo Super Gameboy Pak"}, {"B", "", "Nintendo"}, {"C", "", "Konami"}},
            SortKey::Licensee,
            {"C", "B", "A"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// The listing sorts by file name first, then by the chosen key; with equal
// keys the second sort's result depends only on the set of records.
TEST(ListingSortTest, EqualTitlesEndInTheSameOrderWhateverTheDirectoryOrder) {
  // The file-name sort turns this into A to E, the same input as the FiveEqualTitles case, so the
  // title sort must end in that case's order.
  const std::vector<RecordValues> rows = {
      {"C", "SAME"}, {"A", "SAME"}, {"E", "SAME"}, {"B", "SAME"}, {"D", "SAME"}};
  Records records(rows);
  SortRecords(records.table(), SortKey::FileName);
  SortRecords(records.table(), SortKey::Title);
  EXPECT_EQ(records.FileNames(), (std::vector<std::string>{"D", "E", "C", "A", "B"}));
}

TEST(ListingSortTest, SortingByFileNameTwiceGivesTheOrderOfSortingOnce) {
  std::vector<RecordValues> rows;
  for (int i = 0; i < 40; ++i) {
    // 17 and 40 share no factor, so the 40 names are distinct and scattered: F10, F27, F44, F21
    // and so on. Adding 10 keeps each number at two digits, so byte order is also numeric order.
    rows.push_back({"F" + std::to_string((i * 17) % 40 + 10), "T"});
  }
  Records once(rows);
  SortRecords(once.table(), SortKey::FileName);
  Records twice(rows);
  SortRecords(twice.table(), SortKey::FileName);
  SortRecords(twice.table(), SortKey::FileName);
  const std::vector<std::string> names = once.FileNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(twice.FileNames(), names);
}

// More records than 16-bit positions could count: every record is kept
// and the table ends sorted.
TEST(ListingSortTest, SortsTablesBeyondSixteenBitPositions) {
  std::vector<RecordValues> rows;
  // Above 32767, the largest signed 16-bit value, though still below the unsigned limit of 65535.
  constexpr int Count = 40000;
  for (int i = 0; i < Count; ++i) {
    // 7919 is a prime that does not divide 40000, so no n repeats. The largest product, 39999 *
    // 7919, is about 317 million and fits a 32-bit int.
    const int n = (i * 7919) % Count;  // a permutation of 0..Count-1
    char name[16];
    // Zero padding to six digits makes byte order equal numeric order.
    std::snprintf(name, sizeof name, "N%06d", n);
    // Three titles for 40000 records leave over 13000 records with each title, so the title sort
    // below has to cope with long runs of equal keys.
    rows.push_back({name, std::string(1, static_cast<char>('A' + n % 3))});
  }
  Records records(rows);
  SortRecords(records.table(), SortKey::FileName);
  std::vector<std::string> names = records.FileNames();
  ASSERT_EQ(names.size(), static_cast<std::size_t>(Count));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // In a sorted list duplicates would be neighbours. Finding none among 40000 names shows that no
  // record was lost or entered twice.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

  SortRecords(records.table(), SortKey::Title);
  // Equal neighbours pass this check, so it tests the titles' order and leaves the order within
  // one title open.
  EXPECT_TRUE(std::is_sorted(records.table().begin(), records.table().end(),
                             [](const ListingRecord* a, const ListingRecord* b) {
                               return RecordOrder(SortKey::Title)(*a, *b);
                             }));
}

struct LessCase {
  const char* name;
  SortKey key;
  RecordValues first;
  RecordValues second;
  // Whether first must sort strictly before second; equal fields give false.
  bool expected;
  friend void PrintTo(const LessCase& c, std::ostream* out) { *out << c.name; }
};

class ListingComparisonTest : public ::testing::TestWithParam<LessCase> {};

TEST_P(ListingComparisonTest, ComparesItsFieldOnly) {
  const LessCase& c = GetParam();
  Records records({c.first, c.second});
  EXPECT_EQ(RecordOrder(c.key)(*records.table()[0], *records.table()[1]), c.expected);
}

// Expected values follow unsigned bytes for text: 'a' (97) is above 'Z' (90), the padding space
// (32) is below '2' (50), and 0xC3 (195) is above 'Z', where a signed char would make it -61.
// Megabits go by size: as text, "16.0 MBit" would come before "8.00 MBit".
INSTANTIATE_TEST_SUITE_P(
    Fields, ListingComparisonTest,
    ::testing::Values(
        LessCase{"EqualTitlesAreNotLess", SortKey::Title, {"A", "TETRIS"}, {"B", "TETRIS"}, false},
        LessCase{"TitleDecidesNotFileName", SortKey::Title, {"Z", "ALPHA"}, {"A", "BETA"}, true},
        LessCase{"NoCaseFolding", SortKey::Title, {"A", "a"}, {"B", "Z"}, false},
        LessCase{"SpaceBeforeDigit", SortKey::Title, {"A", "MARIO"}, {"B", "MARIO2"}, true},
        // A byte above 127 sorts after every ASCII letter.
        LessCase{
            "HighBytesAfterLetters", SortKey::FileName, {"\xC3\x84PFEL", ""}, {"ZELDA", ""}, false},
        LessCase{
            "LettersBeforeHighBytes", SortKey::FileName, {"ZELDA", ""}, {"\xC3\x84PFEL", ""}, true},
        LessCase{
            "EqualFileNamesAreNotLess", SortKey::FileName, {"SAME", "A"}, {"SAME", "B"}, false},
        LessCase{"ShorterLicenseeFirst",
                 SortKey::Licensee,
                 {"A", "", "Nintendo"},
                 {"B", "", "Nintendo Super Gameboy Pak"},
                 true},
        LessCase{"LongerLicenseeNotFirst",
                 SortKey::Licensee,
                 {"A", "", "Nintendo Super Gameboy Pak"},
                 {"B", "", "Nintendo"},
                 false},
        LessCase{"EqualMegabitsAreNotLess",
                 SortKey::Megabits,
                 {"A", "", "", "8.00 MBit"},
                 {"B", "", "", "8.00 MBit"},
                 false},
        LessCase{"EightBeforeSixteenMegabits",
                 SortKey::Megabits,
                 {"A", "", "", "8.00 MBit"},
                 {"B", "", "", "16.0 MBit"},
                 true}),
    [](const ::testing::TestParamInfo<LessCase>& info) { return info.param.name; });

// Sorting by megabits stays sorted by size for every image size.
TEST(ListingSortTest, MegabitsOrderFollowsTheSizeForEverySize) {
  std::vector<std::uint32_t> sizes;
  // The counter needs 64 bits: after 2^31 it doubles to 2^32 and ends the loop, while a 32-bit one
  // would wrap to 0 and run forever.
  for (std::uint64_t size = 1; size <= 0xFFFFFFFFu; size *= 2) {
    // Each round adds the sizes on both sides of a power of two, such as 1048575 and 1048576. The
    // first round adds 0 and 1, the second 1 again and 2; the repeated 1 does no harm, as equal
    // texts are not compared by size below.
    sizes.push_back(static_cast<std::uint32_t>(size - 1));
    sizes.push_back(static_cast<std::uint32_t>(size));
  }
  sizes.push_back(0xFFFFFFFFu);
  std::vector<RecordValues> rows;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Largest first, so that the sort has to move every record.
    const std::uint32_t size = sizes[sizes.size() - 1 - i];
    // The size travels as the file name, at most ten digits, so it can be read back from the
    // sorted table.
    rows.push_back({std::to_string(size), "", "", MegabitsField(size)});
  }
  Records records(rows);
  SortRecords(records.table(), SortKey::Megabits);
  std::vector<std::uint64_t> sorted_sizes;
  for (const std::string& name : records.FileNames()) sorted_sizes.push_back(std::stoull(name));
  for (std::size_t i = 1; i < sorted_sizes.size(); ++i) {
    const std::string before = MegabitsField(static_cast<std::uint32_t>(sorted_sizes[i - 1]));
    const std::string after = MegabitsField(static_cast<std::uint32_t>(sorted_sizes[i]));
    // Rows of one text may stand in any order; different texts by size.
    if (before != after) {
      EXPECT_LT(sorted_sizes[i - 1], sorted_sizes[i]) << before << " before " << after;
    }
  }
  // Sizes from 0 up to 2^32 - 1 went in, so these are the smallest and largest texts of the field.
  // 16 GBit is 2^34 bits, or 2^31 bytes, the largest power of two in the list.
  EXPECT_EQ(records.table().front()->megabits.view(), "0.25 MBit");
  EXPECT_EQ(records.table().back()->megabits.view(), "16.0 GBit");
}

}  // namespace
}  // namespace zobrix
