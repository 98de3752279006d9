#include "report/listing_text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zobrix {

namespace {

// The logo of the listing file (the program's name in block letters,
// centred over the 77 columns of the table), the version line, an empty
// line, the column header and its rule.
constexpr std::array<std::string_view, 9> ListingHead = {
    "                     _____  ___  ____  ____    _ __  __",
    "                     |_  / / _ \\ | _ \\ | _ \\  | |\\ \\/ /",
    "                      / / | | | ||   / |   /  | | \\  /",
    "                     / /_ | |_| || _ \\ | |\\ \\ | | /  \\",
    "                     |___| \\___/ |___/ |_| \\_\\|_|/_/\\_\\",
    "                                ZOBRIX v1.0",
    "",
    "  FILENAME      GAMEBOY ROM TITLE             LICENSEE             MEGABIT(S)",
    "------------   -------------------   --------------------------   -----------",
};
constexpr std::string_view FooterRuleLine =
    "-----------------------------------------------------------------------------";
constexpr std::string_view FooterIndent = "                          ";
constexpr std::string_view FooterText = " Gameboy Games Listed                      ";

// The gaps between the fields of a row.
constexpr std::string_view GapBeforeTitle = "   ";
constexpr std::string_view GapBeforeLicensee = "      ";
constexpr std::string_view GapBeforeMegabits = "   ";

}  // namespace

std::span<const std::string_view> ListingHeadLines() {
  return ListingHead;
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
