// HexByte and HexWord: the digits the screens and the listing show.
#include "text/hex_digits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace zobrix {
namespace {

// Checks HexByte over its whole range and HexWord on a table of values, where padding with leading
// zeros matters most. The word cases are a parameterized suite, so a failure names its value.
TEST(HexByteTest, GivesTwoUpperCaseDigits) {
  const struct {
    std::uint8_t value;
    const char* text;
  } cases[] = {{10, "0A"}, {160, "A0"}, {0, "00"}, {255, "FF"}, {0x3C, "3C"}, {9, "09"}};
  // The cast prints the value as a number; a uint8_t would be streamed as a character.
  for (const auto& c : cases) EXPECT_EQ(HexByte(c.value), c.text) << int(c.value);
  for (int value = 0; value < 256; ++value) {
    // Two digits and the terminating zero.
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02X", value);
    EXPECT_EQ(HexByte(static_cast<std::uint8_t>(value)), expected);
  }
}

struct HexCase {
  std::uint16_t value;
  const char* text;
  // googletest prints a parameter through this operator, so failures show the digits instead of
  // raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const HexCase& c) { return out << c.text; }
};

class HexWordTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexWordTest, FourUpperCaseDigitsWithLeadingZeros) {
  EXPECT_EQ(HexWord(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, HexWordTest,
                         ::testing::Values(HexCase{0x0000, "0000"}, HexCase{0x00AF, "00AF"},
                                           HexCase{0x1234, "1234"}, HexCase{0x7E02, "7E02"},
                                           HexCase{0xA000, "A000"}, HexCase{0x000F, "000F"},
                                           HexCase{0xFFFF, "FFFF"}),
                         [](const ::testing::TestParamInfo<HexCase>& info) {
                           // Test names must be unique within the suite and hold no spaces or
                           // signs; 0x00AF becomes Value00AF.
                           return "Value" + std::string(info.param.text);
                         });

}  // namespace
}  // namespace zobrix
