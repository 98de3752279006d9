#include "report/listing_text.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace zobrix {

namespace {

// The logo of the listing file: the program's name in block letters,
// centred over the 77 columns of the table.
constexpr std::array<std::string_view, 5> ListingLogoLines = {
    "                     _____  ___  ____  ____    _ __  __",
    "                     |_  / / _ \\ | _ \\ | _ \\  | |\\ \\/ /",
    "                      / / | | | ||   / |   /  | | \\  /",
    "                     / /_ | |_| || _ \\ | |\\ \\ | | /  \\",
    "                     |___| \\___/ |___/ |_| \\_\\|_|/_/\\_\\",
};
constexpr std::string_view ListingVersionLine = "                                ZOBRIX v1.0";
constexpr std::string_view ColumnHeaderLine =
    "  FILENAME      GAMEBOY ROM TITLE             LICENSEE             MEGABIT(S)";
constexpr std::string_view ColumnRuleLine =
    "------------   -------------------   --------------------------   -----------";
constexpr std::string_view FooterRuleLine =
    "-----------------------------------------------------------------------------";
constexpr std::string_view FooterIndent = "                          ";
constexpr std::string_view FooterText = " Gameboy Games Listed                      ";

// The gaps between the fields of a row.
constexpr std::string_view GapBeforeTitle = "   ";
constexpr std::string_view GapBeforeLicensee = "      ";
constexpr std::string_view GapBeforeMegabits = "   ";

}  // namespace

const std::vector<std::string>& ListingHeadLines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> made(ListingLogoLines.begin(), ListingLogoLines.end());
    made.emplace_back(ListingVersionLine);
    made.emplace_back();
    made.emplace_back(ColumnHeaderLine);
    made.emplace_back(ColumnRuleLine);
    return made;
  }();
  return lines;
}

std::array<char, ListingRowWidth> ListingRowCharacters(const ListingRecord& record) {
  std::array<char, ListingRowWidth> row;
  char* at = row.data();
  for (const std::string_view part :
       {record.file_name.view(), GapBeforeTitle, record.title.view(), GapBeforeLicensee,
        record.licensee.view(), GapBeforeMegabits, record.megabits.view()}) {
    at = std::copy(part.begin(), part.end(), at);
  }
  return row;
}

std::vector<std::string> ListingFootLines(std::size_t rows) {
  const std::string count =
      std::string(FooterIndent) + std::to_string(rows) + std::string(FooterText);
  return {std::string(FooterRuleLine), count, std::string(FooterRuleLine)};
}

}  // namespace zobrix
