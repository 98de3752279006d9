// UTF-8 <-> UTF-16 conversion of names: characters, escaped bytes, round trips.
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace zobrix::windows {
namespace {

// Checks WideFromUtf8 and Utf8FromWide against each other, first on tables of hand-written pairs
// and then on generated strings. The tables fix the exact units for well-formed text, escaped
// bytes and lone surrogates, and each pair is tested in both directions. The generated byte
// strings go through ExpectRoundTripAndAgreementWithSystem, which requires the same bytes back and
// takes the system's strict conversion as judge of what is well formed. Wide strings are generated
// too: single characters are compared with the system's bytes, mixtures with lone surrogates only
// with themselves.
struct ConversionCase {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

// Builds a wide string unit by unit from numbers, so a case can hold half a pair or an escape. The
// cast loses nothing, since wchar_t has 16 bits on Windows.
std::wstring Units(std::initializer_list<char16_t> units) {
  std::wstring wide;
  for (const char16_t unit : units) wide.push_back(static_cast<wchar_t>(unit));
  return wide;
}

// Well-formed text: the same both ways.
class WellFormedTextTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(WellFormedTextTest, ConvertsBothWays) {
  EXPECT_EQ(WideFromUtf8(GetParam().utf8), GetParam().wide);
  EXPECT_EQ(Utf8FromWide(GetParam().wide), GetParam().utf8);
}

// Above FFFFh a character takes two units. For 1F600h, subtracting 10000h leaves F600h; its upper
// ten bits, 3Dh, give D83Dh and its lower ten, 200h, give DE00h.
INSTANTIATE_TEST_SUITE_P(
    Names, WellFormedTextTest,
    ::testing::Values(
        ConversionCase{"Empty", "", L""}, ConversionCase{"Ascii", "TETRIS.GB", L"TETRIS.GB"},
        ConversionCase{"TwoByteE", "caf\xC3\xA9.gb", Units({'c', 'a', 'f', 0x00E9, '.', 'g', 'b'})},
        ConversionCase{"ThreeByteJapanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                       Units({0x65E5, 0x672C, 0x8A9E})},
        ConversionCase{"FourByteEmoji", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        ConversionCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", Units({0xDBFF, 0xDFFF})},
        ConversionCase{"LastBmpCharacter", "\xEF\xBF\xBF", Units({0xFFFF})}),
    testing::NameOfParam());

// Bytes that are not UTF-8: each one the escape DC00h + byte, and back.
class EscapedBytesTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(EscapedBytesTest, EscapesEveryStrayByteAndGivesItBack) {
  EXPECT_EQ(WideFromUtf8(GetParam().utf8), GetParam().wide);
  EXPECT_EQ(Utf8FromWide(GetParam().wide), GetParam().utf8);
}

// Some sequences are escaped because their plain reading would not come back. ED A0 BD ED B8 80
// read as D83Dh DE00h would be a pair and return as F0 9F 98 80, so the first three bytes are
// escaped and only DE00h stays whole. ED B2 80 would be DC80h, which already stands for the single
// byte 80h. The literal of CutShort is split because the letter A would otherwise be read as part
// of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Names, EscapedBytesTest,
    ::testing::Values(
        ConversionCase{"Latin1E", "caf\xE9", Units({'c', 'a', 'f', 0xDCE9})},
        ConversionCase{"StrayContinuation", "\x80", Units({0xDC80})},
        ConversionCase{"ByteFF", "\xFF", Units({0xDCFF})},
        ConversionCase{"CutShort",
                       "\xE6\x97"
                       "A",
                       Units({0xDCE6, 0xDC97, 'A'})},
        ConversionCase{"Overlong", "\xC0\xAF", Units({0xDCC0, 0xDCAF})},
        ConversionCase{"HighSurrogateBeforeLowOne", "\xED\xA0\xBD\xED\xB8\x80",
                       Units({0xDCED, 0xDCA0, 0xDCBD, 0xDE00})},
        ConversionCase{"HighSurrogateBeforeStrayByte", "\xED\xA0\x80\x80",
                       Units({0xDCED, 0xDCA0, 0xDC80, 0xDC80})},
        ConversionCase{"SurrogateOfTheEscapes", "\xED\xB2\x80", Units({0xDCED, 0xDCB2, 0xDC80})},
        ConversionCase{"BeyondUnicode", "\xF4\x90\x80\x80",
                       Units({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        ConversionCase{"LeadF5", "\xF5", Units({0xDCF5})},
        ConversionCase{"EscapeBesideCharacter", "\xC3\xA9\xA9", Units({0x00E9, 0xDCA9})},
        ConversionCase{"EscapeAfterPair", "\xF0\x9F\x98\x80\x80", Units({0xD83D, 0xDE00, 0xDC80})}),
    testing::NameOfParam());

// Lone surrogates of broken wide names: three bytes each, and back.
class LoneSurrogatesTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(LoneSurrogatesTest, WritesThemInThreeBytesAndGivesThemBack) {
  EXPECT_EQ(Utf8FromWide(GetParam().wide), GetParam().utf8);
  EXPECT_EQ(WideFromUtf8(GetParam().utf8), GetParam().wide);
}

// The cases sit on both sides of the escapes' range: DC7Fh and DD00h take three bytes, while the
// units between DC80h and DCFFh stand for single bytes. In HighBeforePair only D800h is alone, as
// the unit after it is another high one, which pairs with DE00h.
INSTANTIATE_TEST_SUITE_P(
    Names, LoneSurrogatesTest,
    ::testing::Values(ConversionCase{"LoneHigh", "\xED\xA0\x80", Units({0xD800})},
                      ConversionCase{"LoneLowBetweenLetters",
                                     "a\xED\xB8\x80"
                                     "b",
                                     Units({'a', 0xDE00, 'b'})},
                      ConversionCase{"LowestLow", "\xED\xB0\x80", Units({0xDC00})},
                      ConversionCase{"LowJustBelowTheEscapes", "\xED\xB1\xBF", Units({0xDC7F})},
                      ConversionCase{"LowJustAboveTheEscapes", "\xED\xB4\x80", Units({0xDD00})},
                      ConversionCase{"TwoHighs",
                                     "\xED\xA0\x80\xED\xAF\xBF"
                                     "x",
                                     Units({0xD800, 0xDBFF, 'x'})},
                      ConversionCase{"HighBeforePair", "\xED\xA0\x80\xF0\x9F\x98\x80",
                                     Units({0xD800, 0xD83D, 0xDE00})},
                      ConversionCase{"ReversedPair", "\xED\xB8\x80\xED\xA0\xBD",
                                     Units({0xDE00, 0xD83D})}),
    testing::NameOfParam());

// The system's own conversion, for well-formed UTF-8 only.
std::wstring SystemWideFromUtf8(const std::string& utf8, bool& well_formed) {
  well_formed = true;
  // MultiByteToWideChar fails on a length of zero, so without this return the empty string would
  // count as malformed.
  if (utf8.empty()) return L"";
  const int size = static_cast<int>(utf8.size());
  // With no buffer the call only counts the units needed. MB_ERR_INVALID_CHARS makes it return 0
  // on malformed input; without the flag stray bytes would be replaced and the string would pass
  // as well formed.
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  // Non-empty valid input gives at least one unit, so 0 means failure here. The caller must look
  // at the flag, as the returned string is empty for empty input too.
  if (length == 0) {
    well_formed = false;
    return L"";
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  return wide;
}

bool IsSurrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// True when a surrogate stands alone: an escaped byte or a lone surrogate.
bool HoldsLoneSurrogate(const std::wstring& wide) {
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (!IsSurrogate(wide[i])) continue;
    // A pair needs a high unit with a low one right after it. In D800h D83Dh DE00h the first unit
    // is followed by another high one, so the answer is true at once.
    const bool pair =
        wide[i] <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    if (!pair) return true;
    // Steps over the low half as well; otherwise the next turn would take it for a lone surrogate.
    ++i;
  }
  return false;
}

// The round trip must hold for any bytes, so it is checked first. A failed ASSERT leaves only this
// function, and the loops of the callers go on with the next string.
void ExpectRoundTripAndAgreementWithSystem(const std::string& bytes) {
  const std::wstring wide = WideFromUtf8(bytes);
  ASSERT_EQ(Utf8FromWide(wide), bytes);
  bool well_formed = false;
  const std::wstring system = SystemWideFromUtf8(bytes, well_formed);
  if (well_formed) {
    ASSERT_EQ(wide, system);
  } else {
    // What the system refuses must have left at least one escape or lone surrogate; a result made
    // only of whole characters would hide the bad bytes.
    ASSERT_TRUE(HoldsLoneSurrogate(wide));
  }
}

TEST(WideTextTest, EveryStringOfUpToTwoBytesComesBackWhole) {
  ExpectRoundTripAndAgreementWithSystem("");
  // The counters are int because a byte could never reach 256 and the loops would not end. With
  // the empty string this makes 1 + 256 + 65536 = 65793 strings.
  for (int first = 0; first < 256; ++first) {
    ExpectRoundTripAndAgreementWithSystem(std::string(1, static_cast<char>(first)));
    for (int second = 0; second < 256; ++second) {
      ExpectRoundTripAndAgreementWithSystem({static_cast<char>(first), static_cast<char>(second)});
    }
  }
}

TEST(WideTextTest, LongerByteStringsComeBackWhole) {
  // Bytes drawn mostly from the ones that begin or continue sequences, so
  // that most strings mix characters and stray bytes.
  constexpr std::uint8_t Alphabet[] = {0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC2, 0xC3, 0xDF, 0xE0,
                                       0xE6, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x00, 0x7F};
  // A fixed start gives the same strings on every run, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // Lengths run from 3 to 8, beyond the two bytes that are tested exhaustively.
    const int length = 3 + round % 6;
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      // The upper half of the state is used because the low bits of such a generator repeat after
      // a few steps.
      bytes.push_back(static_cast<char>(Alphabet[(state >> 16) % std::size(Alphabet)]));
    }
    ExpectRoundTripAndAgreementWithSystem(bytes);
  }
}

TEST(WideTextTest, EveryCharacterOfTheBasicPlaneMatchesTheSystemAndComesBack) {
  for (std::uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    // The system writes a replacement character for a lone surrogate, so there is nothing to
    // compare with.
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const std::wstring wide(1, static_cast<wchar_t>(unit));
    char system[8];
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), 1, system, sizeof system, nullptr, nullptr);
    // The length is passed on because the system adds no terminating zero when it is given a count
    // of units. One unit takes at most three bytes, so the buffer of eight is enough.
    ASSERT_EQ(Utf8FromWide(wide), std::string(system, static_cast<std::size_t>(length))) << unit;
    ASSERT_EQ(WideFromUtf8(Utf8FromWide(wide)), wide) << unit;
  }
}

// Escapes are left out because they return to single bytes, which may join: DCC3h DCA9h could
// become C3 A9, and that reads as the one unit 00E9h. High and low units that happen to meet form
// a pair and must come back as the same two units.
TEST(WideTextTest, WideNamesWithLoneSurrogatesComeBackWhole) {
  // Units of every kind but the escapes' range DC80h-DCFFh.
  constexpr char16_t Alphabet[] = {'A',    0x00E9, 0x65E5, 0xFFFF, 0xD800, 0xDBFF, 0xD83D,
                                   0xDE00, 0xDC00, 0xDC7F, 0xDD00, 0xDFFF, 0x0080, 0x07FF};
  std::uint32_t state = 54321;
  for (int round = 0; round < 20000; ++round) {
    std::wstring wide;
    const int length = 1 + round % 7;
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      wide.push_back(static_cast<wchar_t>(Alphabet[(state >> 16) % std::size(Alphabet)]));
    }
    ASSERT_EQ(WideFromUtf8(Utf8FromWide(wide)), wide) << round;
  }
}

}  // namespace
}  // namespace zobrix::windows
