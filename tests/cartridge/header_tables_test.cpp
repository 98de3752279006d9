// The header value tables and the licensee lookup.
#include "cartridge/header_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "text/fixed_text.h"

namespace zobrix {
namespace {

// Checks the texts shown for the header codes of an image: licensee, language, cartridge type, ROM
// size and SRAM size. The licensee lookup takes a two-character text and answers with a padded
// 28-character field, while the other lookups take the code byte and answer with unpadded text.
// Named examples fix the wording, and loops over the byte values check widths and the set of known
// codes. The helper here formats expected digits with snprintf, independently of HexByte, so a
// mistake there cannot hide itself.
std::string TwoDigits(int value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// Nine characters and 19 blanks make the 28 of a licensee field, so a lookup result can be
// compared with it directly.
const std::string Unknown = "<Unknown>" + std::string(19, ' ');

TEST(HeaderTablesTest, LicenseeNamesAsListed) {
  const struct {
    const char* code;
    const char* name;
  } cases[] = {
      {"01", "Nintendo"},     {"33", "Nintendo Super Gameboy Pak"},
      {"0A", "Jaleco"},       {"8F", "I'Max"},
      {"78", "T*HQ"},         {"96", "Yonezawa/S'Pal"},
      {"9F", "Nova Co.,Ltd"}, {"AA", "Victor Musical Industries"},
      {"A4", "Konami"},       {"CA", "Konami"},
      {"C0", "Taito"},        {"D0", "Taito"},
      {"F0", "A Wave Inc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LicenseeName(c.code), std::string(FixedText<28>(c.name).view())) << c.code;
  EXPECT_EQ(LicenseeName("01"), "Nintendo" + std::string(20, ' '));
  EXPECT_EQ(LicenseeName("33"), "Nintendo Super Gameboy Pak  ");
}

TEST(HeaderTablesTest, CodesWithoutEntryAreUnknown) {
  // The lookup matches the text as it stands: "0a" fails although "0A" has an entry, and "1",
  // "001" and " 1" are not read as the number in "01".
  for (const char* code : {"00", "FF", "02", "F1", "0a", "1", "001", "", " 1"}) {
    EXPECT_EQ(LicenseeName(code), Unknown) << '"' << code << '"';
  }
}

TEST(HeaderTablesTest, TheLicenseeTableHoldsExactlyThe123ListedCodes) {
  const std::set<std::string> listed = {
      "01", "08", "09", "0A", "0B", "0C", "13", "18", "19", "1A", "1F", "24", "25", "28",
      "29", "33", "35", "3C", "41", "47", "49", "4D", "50", "51", "52", "53", "54", "55",
      "56", "57", "5A", "5B", "5D", "60", "61", "67", "69", "6E", "6F", "70", "71", "72",
      "75", "78", "79", "7A", "7C", "7F", "80", "83", "8B", "8C", "8E", "8F", "92", "93",
      "95", "96", "97", "99", "9A", "9B", "9C", "9F", "A4", "A6", "A7", "A9", "AA", "AC",
      "AD", "AF", "B0", "B1", "B2", "B4", "B6", "B7", "B9", "BA", "BB", "BD", "BF", "C0",
      "C2", "C3", "C4", "C5", "C6", "C8", "C9", "CA", "CB", "CC", "CD", "CE", "CF", "D0",
      "D1", "D2", "D3", "D4", "D6", "D7", "D9", "DA", "DB", "DD", "DE", "DF", "E0", "E1",
      "E2", "E3", "E5", "E7", "E8", "E9", "EA", "EB", "EC", "EE", "F0"};
  // A set drops duplicates, so a code typed twice above would lower the count and stop the test
  // here.
  ASSERT_EQ(listed.size(), 123u);
  std::set<std::string> known;
  for (int code = 0; code < 256; ++code) {
    const std::string name = LicenseeName(TwoDigits(code));
    EXPECT_EQ(name.size(), 28u);
    // A code counts as known when its answer is not the unknown field. Comparing the whole sets
    // then shows a missing entry as well as an extra one.
    if (name != Unknown) known.insert(TwoDigits(code));
  }
  EXPECT_EQ(known, listed);
}

TEST(HeaderTablesTest, DestinationCodeGivesTheLanguage) {
  const struct {
    std::uint8_t code;
    const char* text;
  } cases[] = {{0, "Japanese"},
               {1, "English/International"},
               {2, "English/International"},
               {255, "English/International"}};
  for (const auto& c : cases) EXPECT_EQ(LanguageText(c.code), c.text) << int(c.code);
}

TEST(HeaderTablesTest, ClassicCodesGiveTheirEntries) {
  EXPECT_EQ(CartridgeTypeText(0), "ROM Only");
  EXPECT_EQ(CartridgeTypeText(1), "ROM + MBC1");
  EXPECT_EQ(CartridgeTypeText(2), "ROM + MBC1 + RAM");
  // The 33-character phrase does not fit the 32 of the table.
  EXPECT_EQ(CartridgeTypeText(3), "ROM + MBC1 + RAM + Battery Backu");
  EXPECT_EQ(CartridgeTypeText(3).size(), 32u);

  // The index is the code. Each step doubles the size from 32 KByte, and 32 KByte times 8 is 256
  // KBit, the 0.25 MBit shown.
  const char* rom_sizes[] = {"0.25MBit (32KByte)", "0.50MBit (64KByte)", "1MBit (128KByte)",
                             "2MBit (256KByte)", "4MBit (512KByte)"};
  for (int code = 0; code < 5; ++code) EXPECT_EQ(RomSizeText(code), rom_sizes[code]) << code;

  const char* sram_sizes[] = {"No SRAM", "16KBit (2KByte)", "64KBit (8KByte)", "256KBit (32KByte)"};
  for (int code = 0; code < 4; ++code) EXPECT_EQ(SramSizeText(code), sram_sizes[code]) << code;
}

TEST(HeaderTablesTest, SizesOfLaterCartridges) {
  // 0x05 to 0x08 go on doubling. 0x52 to 0x54 stand outside that row: 9 MBit is 1.125 MByte and 10
  // MBit is 1.25, each cut to one decimal.
  const struct {
    std::uint8_t code;
    const char* text;
  } rom_sizes[] = {{0x05, "8MBit (1MByte)"},   {0x06, "16MBit (2MByte)"},
                   {0x07, "32MBit (4MByte)"},  {0x08, "64MBit (8MByte)"},
                   {0x52, "9MBit (1.1MByte)"}, {0x53, "10MBit (1.2MByte)"},
                   {0x54, "12MBit (1.5MByte)"}};
  for (const auto& c : rom_sizes) EXPECT_EQ(RomSizeText(c.code), c.text) << int(c.code);
  // SRAM sizes do not rise with the code: 4 is twice as large as 5.
  EXPECT_EQ(SramSizeText(0x04), "1MBit (128KByte)");
  EXPECT_EQ(SramSizeText(0x05), "512KBit (64KByte)");
}

TEST(HeaderTablesTest, LaterControllersAreNamed) {
  const struct {
    std::uint8_t code;
    const char* controller;
  } cases[] = {{0x05, "MBC2"},   {0x06, "MBC2"},  {0x08, "RAM"},   {0x0B, "MMM01"},
               {0x0D, "MMM01"},  {0x0F, "Timer"}, {0x10, "Timer"}, {0x11, "MBC3"},
               {0x13, "MBC3"},   {0x19, "MBC5"},  {0x1B, "MBC5"},  {0x1C, "Rumble"},
               {0x1E, "Rumble"}, {0x20, "MBC6"},  {0x22, "MBC7"},  {0xFC, "Camera"},
               {0xFD, "TAMA5"},  {0xFE, "HuC3"},  {0xFF, "HuC1"}};
  for (const auto& c : cases) {
    const std::string text(CartridgeTypeText(c.code));
    EXPECT_NE(text.find(c.controller), std::string::npos) << int(c.code) << ": " << text;
    EXPECT_EQ(text.find("Unknown"), std::string::npos) << int(c.code);
  }
}

TEST(HeaderTablesTest, LongControllerNamesAreWholeAndFitTheInformationField) {
  const struct {
    std::uint8_t code;
    const char* text;
  } cases[] = {{0x0D, "ROM + MMM01 + RAM + Battery"},   {0x0F, "ROM + MBC3 + Timer + Battery"},
               {0x10, "MBC3 + Timer + RAM + Battery"},  {0x13, "ROM + MBC3 + RAM + Battery"},
               {0x1B, "ROM + MBC5 + RAM + Battery"},    {0x1E, "MBC5 + Rumble + RAM + Battery"},
               {0x22, "MBC7 + Tilt + Rumble + EEPROM"}, {0xFF, "ROM + HuC1 + RAM + Battery"}};
  for (const auto& c : cases) EXPECT_EQ(CartridgeTypeText(c.code), c.text) << int(c.code);
  // Starts at 4 because code 3 keeps its 32-character text, longer than the 29 allowed here. "MBC5
  // + Rumble + RAM + Battery" reaches the 29 exactly.
  for (int code = 4; code < 256; ++code) {
    const std::string text(CartridgeTypeText(static_cast<std::uint8_t>(code)));
    EXPECT_LE(text.size(), 29u) << code << ": " << text;
    EXPECT_EQ(text.find("..."), std::string::npos) << code << ": " << text;
  }
}

TEST(HeaderTablesTest, UndefinedCodesSaySoWithTheirCode) {
  for (std::uint8_t code : {0x04, 0x07, 0x2A, 0x80}) {
    const std::string text(CartridgeTypeText(code));
    EXPECT_NE(text.find("Unknown"), std::string::npos) << text;
    EXPECT_NE(text.find("$" + TwoDigits(code)), std::string::npos) << text;
  }
  EXPECT_EQ(CartridgeTypeText(0x2A), "Unknown type $2A");
  // 0x51 and 0x55 lie directly beside the defined 0x52 to 0x54, and 0x09 directly after 0x08.
  for (std::uint8_t code : {0x09, 0x51, 0x55, 0xFF}) {
    const std::string text(RomSizeText(code));
    EXPECT_NE(text.find("$" + TwoDigits(code)), std::string::npos) << text;
  }
  for (std::uint8_t code : {0x06, 0xFF}) {
    const std::string text(SramSizeText(code));
    EXPECT_NE(text.find("$" + TwoDigits(code)), std::string::npos) << text;
  }
}

TEST(HeaderTablesTest, EveryTextFitsItsTableForAll256Codes) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_FALSE(CartridgeTypeText(byte).empty()) << code;
    // The limits match the longest texts: 32 for type code 3, 18 for "0.25MBit (32KByte)" and 17
    // for "256KBit (32KByte)".
    EXPECT_LE(CartridgeTypeText(byte).size(), 32u) << code;
    EXPECT_FALSE(RomSizeText(byte).empty()) << code;
    EXPECT_LE(RomSizeText(byte).size(), 18u) << code;
    EXPECT_FALSE(SramSizeText(byte).empty()) << code;
    EXPECT_LE(SramSizeText(byte).size(), 17u) << code;
    EXPECT_LE(LanguageText(byte).size(), 29u) << code;
  }
}

}  // namespace
}  // namespace zobrix
