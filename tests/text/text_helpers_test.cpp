// UpperCase, BaseName and FormatPercent.
#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace zobrix {
namespace {

// Pins the edge cases of three text functions with fixed inputs and results. UpperCase must leave
// bytes outside ASCII alone, BaseName must take both kinds of slash, and FormatPercent must round
// exactly at the half and keep its width. The percent cases are named parameters, so each runs as
// its own test.
TEST(UpperCaseTest, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCase("rom.gb"), "ROM.GB");
  EXPECT_EQ(UpperCase("Help"), "HELP");
  // Accented letters (code page 437 and UTF-8 bytes) and digits stay.
  EXPECT_EQ(UpperCase("\x82t\xC3\xA9-9z"), "\x82T\xC3\xA9-9Z");
  EXPECT_EQ(UpperCase(""), "");
}

// One trailing separator is passed over, so "C:\ROMS\" gives "ROMS", while a lone "\" gives "". A
// drive colon does not separate: "A:GAME.GB" stays whole.
TEST(BaseNameTest, TakesThePartAfterTheLastSeparator) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"C:\\ROMS\\TETRIS.GB", "TETRIS.GB"},
      {"C:\\ROMS\\", "ROMS"},
      {"TETRIS.GB", "TETRIS.GB"},
      {"A:GAME.GB", "A:GAME.GB"},
      {"", ""},
      {"\\", ""},
      {"roms/tetris.gb", "tetris.gb"},
      {"/home/ann/roms/", "roms"},
      {"mixed\\dir/name.gb", "name.gb"},
  };
  for (const auto& c : cases) EXPECT_EQ(BaseName(c.path), c.base) << c.path;
}

struct PercentCase {
  const char* name;
  std::uint32_t position;
  std::uint32_t size;
  const char* text;  // six characters
  // Failures show the case name in place of the struct's bytes.
  friend void PrintTo(const PercentCase& c, std::ostream* out) { *out << c.name; }
};

class FormatPercentTest : public ::testing::TestWithParam<PercentCase> {};

// 2048 of 32768 is 6.25 and must give 6.3; 1 of 4000 is 0.025 and gives 0.0. 3 of 2000 is 0.15,
// which a double holds slightly too low, so plain printf rounding would give 0.1 instead of 0.2.
// The largest sizes fail if the product is taken in 32 bits.
TEST_P(FormatPercentTest, OneDecimalInSixCharactersWithHalvesAwayFromZero) {
  EXPECT_EQ(FormatPercent(GetParam().position, GetParam().size), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatPercentTest,
    ::testing::Values(PercentCase{"Nothing", 0, 32768, "   0.0"},
                      PercentCase{"Half6Point25", 2048, 32768, "   6.3"},
                      PercentCase{"Half18Point75", 3 * 2048, 32768, "  18.8"},
                      PercentCase{"Half31Point25", 5 * 2048, 32768, "  31.3"},
                      PercentCase{"Half0Point05", 1, 2000, "   0.1"},
                      PercentCase{"Half0Point15", 3, 2000, "   0.2"},
                      PercentCase{"Half99Point95", 1999, 2000, " 100.0"},
                      PercentCase{"BelowHalf0Point025", 1, 4000, "   0.0"},
                      PercentCase{"ThirdRoundsDown", 1, 3, "  33.3"},
                      PercentCase{"TwoThirdsRoundUp", 2, 3, "  66.7"},
                      PercentCase{"CopierHeaderFirstBlock", 512 + 2048, 33280, "   7.7"},
                      PercentCase{"TwentyPoint48", 2048, 10000, "  20.5"},
                      PercentCase{"Whole", 33280, 33280, " 100.0"},
                      PercentCase{"LargestFile", 0xFFFFFFFF, 0xFFFFFFFF, " 100.0"},
                      PercentCase{"LargestFileFirstBlock", 2048, 0xFFFFFFFF, "   0.0"}),
    [](const ::testing::TestParamInfo<PercentCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zobrix
