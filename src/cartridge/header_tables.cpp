#include "cartridge/header_tables.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "text/fixed_text.h"
#include "text/hex_digits.h"

namespace zobrix {

namespace {

// The code is used directly as an index into the 256 texts, so entries may stand in any order and
// leave gaps.
struct CodedName {
  std::uint8_t code;
  std::string_view name;
};

constexpr std::size_t CartridgeTypeMaximum = 32;
constexpr std::size_t RomSizeMaximum = 18;
constexpr std::size_t SramSizeMaximum = 17;
constexpr std::size_t LicenseeMaximum = 26;
constexpr std::size_t LicenseeFieldWidth = 28;

// Codes 00h-03h are the classic entries (the fourth one is cut at the
// table's maximum); the others name the controllers of later cartridges,
// whole and short enough for the information frame (the ROM is left out of
// the longest ones).
constexpr CodedName CartridgeTypeNames[] = {
    {0x00, "ROM Only"},
    {0x01, "ROM + MBC1"},
    {0x02, "ROM + MBC1 + RAM"},
    {0x03, "ROM + MBC1 + RAM + Battery Backup"},
    {0x05, "ROM + MBC2"},
    {0x06, "ROM + MBC2 + Battery Backup"},
    {0x08, "ROM + RAM"},
    {0x09, "ROM + RAM + Battery Backup"},
    {0x0B, "ROM + MMM01"},
    {0x0C, "ROM + MMM01 + RAM"},
    {0x0D, "ROM + MMM01 + RAM + Battery"},
    {0x0F, "ROM + MBC3 + Timer + Battery"},
    {0x10, "MBC3 + Timer + RAM + Battery"},
    {0x11, "ROM + MBC3"},
    {0x12, "ROM + MBC3 + RAM"},
    {0x13, "ROM + MBC3 + RAM + Battery"},
    {0x19, "ROM + MBC5"},
    {0x1A, "ROM + MBC5 + RAM"},
    {0x1B, "ROM + MBC5 + RAM + Battery"},
    {0x1C, "ROM + MBC5 + Rumble"},
    {0x1D, "ROM + MBC5 + Rumble + RAM"},
    {0x1E, "MBC5 + Rumble + RAM + Battery"},
    {0x20, "ROM + MBC6"},
    {0x22, "MBC7 + Tilt + Rumble + EEPROM"},
    {0xFC, "Pocket Camera"},
    {0xFD, "Bandai TAMA5"},
    {0xFE, "ROM + HuC3"},
    {0xFF, "ROM + HuC1 + RAM + Battery"},
};

// A code missing here still gets a text: 09h shows as "Unknown size $09".
constexpr CodedName RomSizeNames[] = {
    {0x00, "0.25MBit (32KByte)"}, {0x01, "0.50MBit (64KByte)"}, {0x02, "1MBit (128KByte)"},
    {0x03, "2MBit (256KByte)"},   {0x04, "4MBit (512KByte)"},   {0x05, "8MBit (1MByte)"},
    {0x06, "16MBit (2MByte)"},    {0x07, "32MBit (4MByte)"},    {0x08, "64MBit (8MByte)"},
    {0x52, "9MBit (1.1MByte)"},   {0x53, "10MBit (1.2MByte)"},  {0x54, "12MBit (1.5MByte)"},
};

constexpr CodedName SramSizeNames[] = {
    {0x00, "No SRAM"},           {0x01, "16KBit (2KByte)"},  {0x02, "64KBit (8KByte)"},
    {0x03, "256KBit (32KByte)"}, {0x04, "1MBit (128KByte)"}, {0x05, "512KBit (64KByte)"},
};

// Old licensee codes (header byte 014Bh) and their publishers.
constexpr CodedName LicenseeNames[] = {
    {0x01, "Nintendo"},
    {0x08, "Capcom"},
    {0x09, "HOT-B Co., Ltd"},
    {0x0A, "Jaleco"},
    {0x0B, "Coconuts"},
    {0x0C, "Coconuts Japan"},
    {0x13, "Electronic Arts"},
    {0x18, "Hudson Soft"},
    {0x19, "Sheisha/Kousaka Koji"},
    {0x1A, "Yanoman"},
    {0x1F, "Virgin Games"},
    {0x24, "Bullet-Proof Software"},
    {0x25, "SAN-X"},
    {0x28, "Kotobuki System Inc"},
    {0x29, "Seta"},
    {0x33, "Nintendo Super Gameboy Pak"},
    {0x35, "Hect"},
    {0x3C, "Empire Software"},
    {0x41, "UBI Soft"},
    {0x47, "Spectrum Holobyte"},
    {0x49, "Irem"},
    {0x4D, "Malibu Games"},
    {0x50, "Absolute Entertainment"},
    {0x51, "Acclaim"},
    {0x52, "Activision"},
    {0x53, "American Sammy"},
    {0x54, "GameTek"},
    {0x55, "Hi-Tech Expressions"},
    {0x56, "LJN"},
    {0x57, "Matchbox International"},
    {0x5A, "Mindscape"},
    {0x5B, "Romstar"},
    {0x5D, "Tradewest"},
    {0x60, "Titus"},
    {0x61, "Virgin Games"},
    {0x67, "Ocean"},
    {0x69, "Electronic Arts"},
    {0x6E, "Elite"},
    {0x6F, "ElectroBrain"},
    {0x70, "Infogrames"},
    {0x71, "Interplay"},
    {0x72, "Broderbund"},
    {0x75, "Sales Curve Ltd."},
    {0x78, "T*HQ"},
    {0x79, "Accolade"},
    {0x7A, "Triffix Entertainment"},
    {0x7C, "Microprose"},
    {0x7F, "Kemco"},
    {0x80, "Misawa"},
    {0x83, "G. Amusements"},
    {0x8B, "Bullet-Proof Software"},
    {0x8C, "Vic Tokai"},
    {0x8E, "Sanrio/Ape Inc"},
    {0x8F, "I'Max"},
    {0x92, "Video System"},
    {0x93, "Tsuburava/BEC"},
    {0x95, "Varie"},
    {0x96, "Yonezawa/S'Pal"},
    {0x97, "Kaneco"},
    {0x99, "Pack-In-Video"},
    {0x9A, "Nihon Bussan Co."},
    {0x9B, "Tecmo"},
    {0x9C, "Imagineer"},
    {0x9F, "Nova Co.,Ltd"},
    {0xA4, "Konami"},
    {0xA6, "Kawada"},
    {0xA7, "Takara"},
    {0xA9, "Technos Corp."},
    {0xAA, "Victor Musical Industries"},
    {0xAC, "Toei Animation"},
    {0xAD, "Toho Co."},
    {0xAF, "Namco"},
    {0xB0, "Acclaim Japan Ltd"},
    {0xB1, "ASCII Corp."},
    {0xB2, "Bandai"},
    {0xB4, "Enix"},
    {0xB6, "HAL Laboratory Inc."},
    {0xB7, "SNK"},
    {0xB9, "Pony Canyon Inc."},
    {0xBA, "Culture Brain"},
    {0xBB, "Sunsoft"},
    {0xBD, "CBS/Sony Group"},
    {0xBF, "Sammy Corp."},
    {0xC0, "Taito"},
    {0xC2, "Kemco"},
    {0xC3, "Square Soft"},
    {0xC4, "Onion Software"},
    {0xC5, "Data East"},
    {0xC6, "Tonkin House"},
    {0xC8, "Koei"},
    {0xC9, "UPL Co., Ltd"},
    {0xCA, "Konami"},
    {0xCB, "VAP Inc"},
    {0xCC, "USE Co., Ltd"},
    {0xCD, "Meldac"},
    {0xCE, "Pony Canyon Inc."},
    {0xCF, "Namco"},
    {0xD0, "Taito"},
    {0xD1, "Sofel Co."},
    {0xD2, "Quest Corp."},
    {0xD3, "Sigma Enterprises Inc"},
    {0xD4, "ASK Kodansha"},
    {0xD6, "Naxat Soft"},
    {0xD7, "Copia System"},
    {0xD9, "Banpresto"},
    {0xDA, "Tomy"},
    {0xDB, "Hiro"},
    {0xDD, "NCS"},
    {0xDE, "Human"},
    {0xDF, "Hi-Tech Expressions"},
    {0xE0, "Jaleco"},
    {0xE1, "Towachiki"},
    {0xE2, "Yutaka"},
    {0xE3, "Varie"},
    {0xE5, "Epoch Co., Ltd"},
    {0xE7, "Athena"},
    {0xE8, "Asmik"},
    {0xE9, "Natsume"},
    {0xEA, "King Records/A Wave"},
    {0xEB, "Atlus"},
    {0xEC, "Epic/Sony Records"},
    {0xEE, "IGS Corp."},
    {0xF0, "A Wave Inc"},
};

constexpr std::string_view UnknownLicensee = "<Unknown>";

// Each code once, each name within the table's maximum.
constexpr bool LicenseeEntriesAreSound() {
  for (std::size_t i = 0; i < std::size(LicenseeNames); ++i) {
    if (LicenseeNames[i].name.size() > LicenseeMaximum) return false;
    for (std::size_t j = i + 1; j < std::size(LicenseeNames); ++j) {
      if (LicenseeNames[i].code == LicenseeNames[j].code) return false;
    }
  }
  return true;
}
static_assert(std::size(LicenseeNames) == 123);
static_assert(LicenseeEntriesAreSound());

// The code's value when it is two upper-case hexadecimal digits, else -1.
constexpr int CodeValue(std::string_view code) {
  // The length is tested first, so an empty or one-character text never has a missing digit read.
  // "1F" gives 1 * 16 + 15 = 31, and results stay within 0 to 255.
  if (code.size() != 2 || HexDigitValue(code[0]) < 0 || HexDigitValue(code[1]) < 0) return -1;
  return HexDigitValue(code[0]) * 16 + HexDigitValue(code[1]);
}

// The name of each code value: the listing looks up a name for every
// image, and a search through the table compared every entry for a code
// without one.
constexpr std::array<std::string_view, 256> LicenseeOfCode = [] {
  std::array<std::string_view, 256> names{};
  names.fill(UnknownLicensee);
  for (const CodedName& entry : LicenseeNames) names[entry.code] = entry.name;
  return names;
}();

// Every one of the 256 codes gets a text: the table's entry cut to the
// maximum, or the unknown text with the code in hexadecimal.
std::string CodeText(std::span<const CodedName> table, std::uint8_t code,
                     std::string_view unknown_prefix, std::size_t maximum) {
  const auto entry = std::find_if(table.begin(), table.end(),
                                  [code](const CodedName& named) { return named.code == code; });
  const std::string text =
      entry != table.end() ? std::string(entry->name) : std::string(unknown_prefix) + HexByte(code);
  return text.substr(0, maximum);
}

// The information screen's value field ends before the frame at column 64;
// an unknown type's text is shorter still.
constexpr std::size_t InformationFieldWidth = 29;
constexpr std::uint8_t LastClassicCartridgeType = 0x03;
static_assert(std::all_of(std::begin(CartridgeTypeNames), std::end(CartridgeTypeNames),
                          [](const CodedName& named) {
                            return named.code <= LastClassicCartridgeType ||
                                   named.name.size() <= InformationFieldWidth;
                          }));

}  // namespace

std::string LicenseeName(std::string_view code_text) {
  // Every code of the table is two upper-case hexadecimal digits; any
  // other text has no entry.
  const int value = CodeValue(code_text);
  const std::string_view name =
      value < 0 ? UnknownLicensee : LicenseeOfCode[static_cast<std::size_t>(value)];
  return std::string(FixedText<LicenseeFieldWidth>(name).view());
}

std::string_view LanguageText(std::uint8_t destination_code) {
  // Every code above 0 is the export destination.
  return destination_code == 0 ? "Japanese" : "English/International";
}

std::string CartridgeTypeText(std::uint8_t cartridge_type) {
  return CodeText(CartridgeTypeNames, cartridge_type, "Unknown type $", CartridgeTypeMaximum);
}

std::string RomSizeText(std::uint8_t rom_size_code) {
  return CodeText(RomSizeNames, rom_size_code, "Unknown size $", RomSizeMaximum);
}

std::string SramSizeText(std::uint8_t sram_size_code) {
  return CodeText(SramSizeNames, sram_size_code, "Unknown size $", SramSizeMaximum);
}

}  // namespace zobrix
