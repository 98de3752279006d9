// Code page 437 glyphs: graphic glyphs for control bytes, blanks, no controls.
#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zobrix {
namespace {

// Decodes one UTF-8 character; -1 when the text is not exactly one
// well-formed character.
long DecodeSingleCodePoint(std::string_view text) {
  if (text.empty()) return -1;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  long code_point = 0;
  // The lead byte's high bits give the length, and its low bits start the value. "☺" is E2 98 BA:
  // E2h means three bytes and gives 2, then 98h makes it 98h and BAh makes it 263Ah.
  if (lead < 0x80) {
    length = 1;
    code_point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    // A continuation byte (80h-BFh) or a byte from F8h up cannot begin a character.
    return -1;
  }
  // Checked before the loop, so text cut short is not indexed past its end; a second character
  // after the first fails here too.
  if (text.size() != length) return -1;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return -1;
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  return code_point;
}

struct GlyphCase {
  std::uint8_t byte;
  const char* glyph;
};

// Bytes and the glyphs the PC shows for them.
const GlyphCase GlyphCases[] = {
    {0x00, " "}, {0x01, "☺"}, {0x02, "☻"},  {0x03, "♥"}, {0x07, "•"}, {0x08, "◘"}, {0x09, "○"},
    {0x0A, "◙"}, {0x0D, "♪"}, {0x10, "►"},  {0x18, "↑"}, {0x1B, "←"}, {0x1C, "∟"}, {0x1F, "▼"},
    {0x20, " "}, {0x41, "A"}, {0x5C, "\\"}, {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"},
    {0xB0, "░"}, {0xB3, "│"}, {0xBA, "║"},  {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDB, "█"},
    {0xE1, "ß"}, {0xE6, "µ"}, {0xFE, "■"},  {0xFF, " "},
};

TEST(Cp437Test, BytesShowAsThePcGlyphs) {
  for (const GlyphCase& c : GlyphCases) {
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << "byte " << int(c.byte);
  }
}

TEST(Cp437Test, ControlBytesShowAsTheirGraphicGlyphsInOrder) {
  const std::string expected = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  std::string shown;
  for (int byte = 0x01; byte <= 0x1F; ++byte) shown += Cp437Glyph(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(shown, expected);
}

TEST(Cp437Test, EveryGlyphIsOnePrintableCharacter) {
  std::set<long> seen;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = Cp437Glyph(static_cast<std::uint8_t>(byte));
    const long code_point = DecodeSingleCodePoint(glyph);
    ASSERT_GE(code_point, 0) << "byte " << byte;
    EXPECT_FALSE(code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0))
        << "byte " << byte << " reaches the terminal as a control character";
    // Bytes 00h, 20h and FFh all show as a space, so they stay out of the set of distinct glyphs.
    if (!IsBlankGlyph(static_cast<std::uint8_t>(byte))) {
      EXPECT_TRUE(seen.insert(code_point).second) << "byte " << byte << " shares its glyph";
    }
  }
  // Besides the three blanks, every byte has a glyph of its own.
  EXPECT_EQ(seen.size(), 253u);
}

TEST(Cp437Test, TextConvertsByteByByte) {
  // The length is passed because the 00h byte would otherwise end the string early. The line feed
  // is converted to a glyph here.
  EXPECT_EQ(Cp437ToUtf8(std::string("\xC9\xCD\xBB A\x01\x00\xFF\n", 9)), "╔═╗ A☺  ◙");
}

TEST(Cp437Test, ConsoleTextKeepsLineEndsAndBackspaces) {
  // The line feed passes through as a line end, while Esc and the carriage return still show as
  // glyphs.
  EXPECT_EQ(ConsoleTextToUtf8("Sort\x1B\r\n"), "Sort←♪\n");
  EXPECT_EQ(ConsoleTextToUtf8("AB\bC"), "AB\bC");
}

}  // namespace
}  // namespace zobrix
