// UpperCase, BaseName and IntToStr.
#include "text/text_helpers.h"

#include <gtest/gtest.h>

namespace zobrix {
namespace {

// Checks three text helpers against fixed inputs, among them empty text, bytes above 127 and both
// ends of the int range.
TEST(UpperCaseTest, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCase("rom.gb"), "ROM.GB");
  EXPECT_EQ(UpperCase("Help"), "HELP");
  // Accented letters (code page 437 and UTF-8 bytes) and digits stay.
  EXPECT_EQ(UpperCase("\x82t\xC3\xA9-9z"), "\x82T\xC3\xA9-9Z");
  EXPECT_EQ(UpperCase(""), "");
}

// A separator at the very end does not count as the last one, yet a lone backslash gives empty
// text. A drive colon is no separator.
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

TEST(IntToStrTest, DecimalWithoutPadding) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(100), "100");
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(2147483647), "2147483647");
  // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
}

}  // namespace
}  // namespace zobrix
