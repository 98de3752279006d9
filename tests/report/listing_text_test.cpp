// Golden-text tests of the listing file's lines, built from records alone.
#include "report/listing_text.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/listing_record.h"

namespace zobrix {
namespace {

ListingRecord Record(const std::string& file_name, const std::string& title,
                     const std::string& licensee, const std::string& megabits) {
  ListingRecord record;
  record.file_name = FixedText<FileNameColumnWidth>(file_name);
  record.title = FixedText<TitleFieldWidth>(title);
  record.licensee = FixedText<LicenseeFieldWidth>(licensee);
  record.megabits = FixedText<MegabitsFieldWidth>(megabits);
  return record;
}

std::string ListingRow(const ListingRecord& record) {
  const std::array<char, ListingRowWidth> row = ListingRowCharacters(record);
  return std::string(row.data(), row.size());
}

// Every line of the listing of the table, in order, without line ends.
std::vector<std::string> ListingLines(const RecordTable& table) {
  std::vector<std::string> lines(ListingHeadLines().begin(), ListingHeadLines().end());
  for (const ListingRecord* record : table) lines.push_back(ListingRow(*record));
  for (const std::string& line : ListingFootLines(table.size())) lines.push_back(line);
  return lines;
}

const std::string Hyphens77(77, '-');

// Lines 6 to 9 and the footer, letter for letter; the rows with their
// fields at columns 1, 16, 38 and 67.
TEST(ListingTextTest, TwoRecordsGiveTheWholeListingBelowTheLogo) {
  std::deque<ListingRecord> records = {
      Record("TETRIS   GB ", "TETRIS", "Nintendo", "0.25 MBit"),
      Record("ZELDA    GBC", "ZELDA", "Nintendo Super Gameboy Pak", "0.50 MBit"),
  };
  const RecordTable table = {&records[0], &records[1]};
  const std::vector<std::string> lines = ListingLines(table);
  ASSERT_EQ(lines.size(), 14u);
  const std::vector<std::string> below_logo(lines.begin() + 5, lines.end());
  const std::vector<std::string> expected = {
      std::string(32, ' ') + "ZOBRIX v1.0",
      "",
      "  FILENAME      GAMEBOY ROM TITLE             LICENSEE             MEGABIT(S)",
      "------------   -------------------   --------------------------   -----------",
      "TETRIS   GB    TETRIS                Nintendo                     0.25 MBit",
      "ZELDA    GBC   ZELDA                 Nintendo Super Gameboy Pak   0.50 MBit",
      Hyphens77,
      std::string(26, ' ') + "2 Gameboy Games Listed" + std::string(22, ' '),
      Hyphens77,
  };
  EXPECT_EQ(below_logo, expected);
}

TEST(ListingTextTest, NoRecordsGiveTheFrameAndACountOfZero) {
  const std::vector<std::string> lines = ListingLines({});
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[9], Hyphens77);
  EXPECT_EQ(lines[10], std::string(26, ' ') + "0 Gameboy Games Listed" + std::string(22, ' '));
  EXPECT_EQ(lines[11], Hyphens77);
}

// Each row is 75 characters: 12, three blanks, 16, six blanks, 26, three
// blanks, 9; the licensee and megabits start where their hyphen runs do.
TEST(ListingTextTest, RowPutsEachFieldUnderItsColumn) {
  const std::string row =
      ListingRow(Record("ABCDEFGH IJK", "0123456789ABCDEF", std::string(26, 'L'), "4.00 MBit"));
  EXPECT_EQ(row, "ABCDEFGH IJK   0123456789ABCDEF      LLLLLLLLLLLLLLLLLLLLLLLLLL   4.00 MBit");
  const std::string rule(ListingHeadLines().back());
  EXPECT_EQ(rule.find('-', 12), 15u);
  EXPECT_EQ(row.find('L'), rule.find('-', 34));
  EXPECT_EQ(row.find("4.00"), rule.find('-', 63));
}

TEST(ListingTextTest, FooterCountsInDecimalWithoutPadding) {
  EXPECT_EQ(ListingFootLines(8192)[1],
            std::string(26, ' ') + "8192 Gameboy Games Listed" + std::string(22, ' '));
}

// The logo: five lines of block letters in plain ASCII, indented by 21
// spaces (the third by 22), none longer than 55 characters.
TEST(ListingTextTest, LogoStaysInItsFrame) {
  const std::span<const std::string_view> head = ListingHeadLines();
  ASSERT_EQ(head.size(), 9u);
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string_view line = head[i];
    SCOPED_TRACE(line);
    const std::size_t indent = i == 2 ? 22 : 21;
    EXPECT_LE(line.size(), 55u);
    EXPECT_EQ(line.find_first_not_of(' '), indent);
    EXPECT_EQ(line.find_first_not_of(" _/\\|"), std::string::npos);
  }
}

}  // namespace
}  // namespace zobrix
