// Tests of the texts of a listing row: file name, title, licensee, megabits.
#include "report/listing_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "support/case_names.h"

namespace zobrix {
namespace {

using testing::CaseName;

// The fields as plain texts.
std::string FileNameColumn(std::string_view name) {
  return std::string(FileNameColumnText(name).view());
}
std::string TitleField(std::string_view title_bytes) {
  return std::string(TitleFieldText(title_bytes).view());
}
std::string LicenseeField(std::uint8_t code) {
  return std::string(LicenseeFieldText(code).view());
}
std::string MegabitsField(std::uint32_t file_size) {
  return std::string(MegabitsFieldText(file_size));
}

// Checks the functions that make the fixed-width texts of a listing row, each through a table of
// inputs and expected results. File name and title share one case type, while licensee and
// megabits have their own. The expected texts include their padding, since the columns of a
// listing line up only if each field keeps its width. A last test walks through the whole range of
// sizes and ties the megabits text to the rank used for sorting it.
struct TextCase {
  std::string input;
  std::string expected;
  friend void PrintTo(const TextCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.input) << " gives " << ::testing::PrintToString(c.expected);
  }
};

class FileNameColumnTest : public ::testing::TestWithParam<TextCase> {};

// The result is always 12 characters: name cut or padded to 8, a blank, extension cut or padded to
// 3. "VERYLONGNAME.GB" gives "VERYLONG GB ", and in "POKEMON.RED.GB" the extension is "RED.GB",
// cut to "RED".
TEST_P(FileNameColumnTest, SplitsAtTheFirstDot) {
  EXPECT_EQ(FileNameColumn(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameColumnTest,
    ::testing::Values(TextCase{"TETRIS.GB", "TETRIS   GB "}, TextCase{"ZELDA.GBC", "ZELDA    GBC"},
                      TextCase{"README", "README      "}, TextCase{"A.B", "A        B  "},
                      TextCase{"EIGHTCHR.GB", "EIGHTCHR GB "},
                      // A dot in first place starts no extension.
                      TextCase{".GB", ".GB         "}, TextCase{".HIDDENNAME", ".HIDDENN    "},
                      TextCase{"VERYLONGNAME.GB", "VERYLONG GB "},
                      TextCase{"NINECHARS", "NINECHAR    "},
                      TextCase{"GAME.GBCOLOR", "GAME     GBC"},
                      // Only the first dot splits; the rest belongs to the
                      // extension.
                      TextCase{"A.B.C", "A        B.C"}, TextCase{"POKEMON.RED.GB", "POKEMON  RED"},
                      TextCase{"NAME.", "NAME        "}, TextCase{"tetris.gb", "tetris   gb "},
                      TextCase{"", "            "},
                      // Host names may hold control characters; the listing's
                      // lines must stay whole.
                      TextCase{"BAD\r\nNAME.G\tB", "BAD??NAM G?B"},
                      TextCase{"DEL\x7F.GB", "DEL?     GB "}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return CaseName(info.param.input); });

// Test values as the 16 bytes at the title's offset.
std::string TitleBytes(std::string text) {
  // Fills up with zero bytes, which end the title just as an unprintable byte does; a text of more
  // than 16 characters would be cut.
  text.resize(16, '\0');
  return text;
}

class TitleFieldTest : public ::testing::TestWithParam<TextCase> {};

// The run ends at the first byte outside 0x20 to 0x7E and blanks fill the rest up to 16. Letters
// after that byte are lost: "ABC", 0x7F, "DEF" gives only "ABC".
TEST_P(TitleFieldTest, TakesTheLeadingPrintableRun) {
  EXPECT_EQ(TitleField(GetParam().input), GetParam().expected);
}

// Some literals are split after a hex escape because the escape would otherwise take the following
// D, E and F as further digits. The title that begins with a zero byte needs its length given, or
// the string would end there.
INSTANTIATE_TEST_SUITE_P(Titles, TitleFieldTest,
                         ::testing::Values(TextCase{TitleBytes("TETRIS"), "TETRIS          "},
                                           TextCase{TitleBytes(""), "                "},
                                           TextCase{TitleBytes(std::string("\0ZELDA", 6)),
                                                    "                "},
                                           TextCase{"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
                                           TextCase{" SPACE~TILDE    ", " SPACE~TILDE    "},
                                           TextCase{TitleBytes("ABC\x7F"
                                                               "DEF"),
                                                    "ABC             "},
                                           TextCase{TitleBytes("ABC\x1F"
                                                               "DEF"),
                                                    "ABC             "},
                                           TextCase{TitleBytes("POK\xC9MON"), "POK             "},
                                           TextCase{TitleBytes("GAME\x80"), "GAME            "},
                                           TextCase{TitleBytes("\x01"), "                "}),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           // Named without the zero bytes that pad the title.
                           std::string title = info.param.input;
                           while (title.size() > 1 && title.back() == '\0') title.pop_back();
                           // The loop above leaves at least one byte, so an all-zero title arrives
                           // here as a single zero byte and gets a name of its own.
                           return title == std::string(1, '\0') ? "Empty" : CaseName(title);
                         });

struct LicenseeCase {
  std::uint8_t code;
  std::string expected;
  // The code is cast to int because a stream would print an 8-bit value as a character.
  friend void PrintTo(const LicenseeCase& c, std::ostream* out) {
    *out << "code " << int(c.code) << " gives \"" << c.expected << '"';
  }
};

class LicenseeFieldTest : public ::testing::TestWithParam<LicenseeCase> {};

// The width is that of the longest name among these cases, "Nintendo Super Gameboy Pak", which
// fills all 26 characters. Two codes may share a name, as 0xA4 and 0xCA do, and a code without a
// name gives "<Unknown>" instead of blanks.
TEST_P(LicenseeFieldTest, NamesThePublisherIn26Characters) {
  EXPECT_EQ(LicenseeField(GetParam().code), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, LicenseeFieldTest,
                         ::testing::Values(LicenseeCase{0x01, "Nintendo                  "},
                                           LicenseeCase{0x33, "Nintendo Super Gameboy Pak"},
                                           LicenseeCase{0xA4, "Konami                    "},
                                           LicenseeCase{0xCA, "Konami                    "},
                                           LicenseeCase{0x0A, "Jaleco                    "},
                                           LicenseeCase{0xF0, "A Wave Inc                "},
                                           LicenseeCase{0x00, "<Unknown>                 "},
                                           LicenseeCase{0xFF, "<Unknown>                 "}),
                         [](const ::testing::TestParamInfo<LicenseeCase>& info) {
                           // "Code", two hex digits and the closing zero take 7 of the 8 bytes.
                           char name[8];
                           std::snprintf(name, sizeof name, "Code%02X", info.param.code);
                           return std::string(name);
                         });

struct MegabitsCase {
  std::uint32_t size;
  std::string expected;
  friend void PrintTo(const MegabitsCase& c, std::ostream* out) {
    *out << c.size << " bytes give \"" << c.expected << '"';
  }
};

class MegabitsFieldTest : public ::testing::TestWithParam<MegabitsCase> {};

// A size is rounded down to its band, and bands start at powers of two: 131071 bytes still give
// 0.50, 131072 give 1.00. Everything below 65536, even 0, gives 0.25.
TEST_P(MegabitsFieldTest, ChoosesTheBandOfTheFileSize) {
  EXPECT_EQ(MegabitsField(GetParam().size), GetParam().expected);
}

// Most bands are tried at their first size and just below the next one, where a wrong comparison
// would show. The last value is the largest that 32 bits hold.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MegabitsFieldTest,
    ::testing::Values(MegabitsCase{0, "0.25 MBit"}, MegabitsCase{32768, "0.25 MBit"},
                      // The copier header never pushes an image into the next band.
                      MegabitsCase{33280, "0.25 MBit"}, MegabitsCase{65535, "0.25 MBit"},
                      MegabitsCase{65536, "0.50 MBit"}, MegabitsCase{66048, "0.50 MBit"},
                      MegabitsCase{131071, "0.50 MBit"}, MegabitsCase{131072, "1.00 MBit"},
                      MegabitsCase{262143, "1.00 MBit"}, MegabitsCase{262144, "2.00 MBit"},
                      MegabitsCase{524287, "2.00 MBit"}, MegabitsCase{524288, "4.00 MBit"},
                      MegabitsCase{1048575, "4.00 MBit"},
                      // Beyond the classic sizes: 1 MiB is 8 megabits.
                      MegabitsCase{1048576, "8.00 MBit"}, MegabitsCase{1049088, "8.00 MBit"},
                      MegabitsCase{2097151, "8.00 MBit"}, MegabitsCase{2097152, "16.0 MBit"},
                      MegabitsCase{4194304, "32.0 MBit"}, MegabitsCase{8388608, "64.0 MBit"},
                      MegabitsCase{16777216, " 128 MBit"}, MegabitsCase{67108864, " 512 MBit"},
                      MegabitsCase{134217728, "1.00 GBit"}, MegabitsCase{2147483648u, "16.0 GBit"},
                      MegabitsCase{4294967295u, "16.0 GBit"}),
    [](const ::testing::TestParamInfo<MegabitsCase>& info) {
      return CaseName("Size", info.param.size);
    });

TEST(MegabitsFieldTest, EveryTextIsNineCharactersAndNamesLargerSizesLater) {
  std::size_t previous_order = 0;
  // Steps through 0, 1, 3, 7 and on to 4294967295, the last size before each power of two. The
  // counter has 64 bits because a 32-bit one could never exceed the limit and the loop would not
  // end.
  for (std::uint64_t size = 0; size <= 0xFFFFFFFFu; size = size * 2 + 1) {
    const std::string text = MegabitsField(static_cast<std::uint32_t>(size));
    EXPECT_EQ(text.size(), 9u) << size;
    const std::size_t order = MegabitsSizeOrder(text);
    // Equal ranks are allowed, since several steps share a text: all sizes up to 65535 read "0.25
    // MBit". The rank is taken from the text alone, so "16.0 MBit" must come after "4.00 MBit"
    // despite its first character.
    EXPECT_GE(order, previous_order) << text;
    previous_order = order;
  }
  // A text that no size gives comes after all of them.
  EXPECT_GT(MegabitsSizeOrder("?????????"), MegabitsSizeOrder("16.0 GBit"));
}

}  // namespace
}  // namespace zobrix
