// The tables that name the coded header bytes.
#include "cartridge/header_tables.h"

#include <array>
#include <cstddef>

#include "text/fixed_text.h"
#include "text/hex_digits.h"

namespace zobrix {

namespace {

// A table entry held in place, already cut to its table's maximum, so the
// texts handed out stay valid for the whole run.
template <std::size_t Max>
struct BoundedText {
  std::array<char, Max> chars{};
  std::size_t length = 0;
  constexpr std::string_view View() const { return {chars.data(), length}; }
};

template <std::size_t Max>
constexpr BoundedText<Max> CutToMaximum(std::string_view text) {
  BoundedText<Max> result;
  result.length = text.size() < Max ? text.size() : Max;
  for (std::size_t i = 0; i < result.length; ++i) result.chars[i] = text[i];
  return result;
}

struct CodedName {
  std::uint8_t code;
  std::string_view name;
};

constexpr std::size_t LanguageMaximum = 29;
constexpr std::size_t CartridgeTypeMaximum = 32;
constexpr std::size_t RomSizeMaximum = 18;
constexpr std::size_t SramSizeMaximum = 17;
constexpr std::size_t LicenseeMaximum = 26;
constexpr std::size_t LicenseeFieldWidth = 28;

// Indexed by the destination code; every code above 1 takes the last entry.
constexpr std::array<BoundedText<LanguageMaximum>, 2> LanguageNames = {
    CutToMaximum<LanguageMaximum>("Japanese"),
    CutToMaximum<LanguageMaximum>("English/International"),
};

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

struct Licensee {
  std::string_view code;  // two upper-case hexadecimal digits
  std::string_view name;
};

// Old licensee codes (header byte 014Bh) and their publishers.
constexpr Licensee LicenseeNames[] = {
    {"01", "Nintendo"},
    {"08", "Capcom"},
    {"09", "HOT-B Co., Ltd"},
    {"0A", "Jaleco"},
    {"0B", "Coconuts"},
    {"0C", "Coconuts Japan"},
    {"13", "Electronic Arts"},
    {"18", "Hudson Soft"},
    {"19", "Sheisha/Kousaka Koji"},
    {"1A", "Yanoman"},
    {"1F", "Virgin Games"},
    {"24", "Bullet-Proof Software"},
    {"25", "SAN-X"},
    {"28", "Kotobuki System Inc"},
    {"29", "Seta"},
    {"33", "Nintendo Super Gameboy Pak"},
    {"35", "Hect"},
    {"3C", "Empire Software"},
    {"41", "UBI Soft"},
    {"47", "Spectrum Holobyte"},
    {"49", "Irem"},
    {"4D", "Malibu Games"},
    {"50", "Absolute Entertainment"},
    {"51", "Acclaim"},
    {"52", "Activision"},
    {"53", "American Sammy"},
    {"54", "GameTek"},
    {"55", "Hi-Tech Expressions"},
    {"56", "LJN"},
    {"57", "Matchbox International"},
    {"5A", "Mindscape"},
    {"5B", "Romstar"},
    {"5D", "Tradewest"},
    {"60", "Titus"},
    {"61", "Virgin Games"},
    {"67", "Ocean"},
    {"69", "Electronic Arts"},
    {"6E", "Elite"},
    {"6F", "ElectroBrain"},
    {"70", "Infogrames"},
    {"71", "Interplay"},
    {"72", "Broderbund"},
    {"75", "Sales Curve Ltd."},
    {"78", "T*HQ"},
    {"79", "Accolade"},
    {"7A", "Triffix Entertainment"},
    {"7C", "Microprose"},
    {"7F", "Kemco"},
    {"80", "Misawa"},
    {"83", "G. Amusements"},
    {"8B", "Bullet-Proof Software"},
    {"8C", "Vic Tokai"},
    {"8E", "Sanrio/Ape Inc"},
    {"8F", "I'Max"},
    {"92", "Video System"},
    {"93", "Tsuburava/BEC"},
    {"95", "Varie"},
    {"96", "Yonezawa/S'Pal"},
    {"97", "Kaneco"},
    {"99", "Pack-In-Video"},
    {"9A", "Nihon Bussan Co."},
    {"9B", "Tecmo"},
    {"9C", "Imagineer"},
    {"9F", "Nova Co.,Ltd"},
    {"A4", "Konami"},
    {"A6", "Kawada"},
    {"A7", "Takara"},
    {"A9", "Technos Corp."},
    {"AA", "Victor Musical Industries"},
    {"AC", "Toei Animation"},
    {"AD", "Toho Co."},
    {"AF", "Namco"},
    {"B0", "Acclaim Japan Ltd"},
    {"B1", "ASCII Corp."},
    {"B2", "Bandai"},
    {"B4", "Enix"},
    {"B6", "HAL Laboratory Inc."},
    {"B7", "SNK"},
    {"B9", "Pony Canyon Inc."},
    {"BA", "Culture Brain"},
    {"BB", "Sunsoft"},
    {"BD", "CBS/Sony Group"},
    {"BF", "Sammy Corp."},
    {"C0", "Taito"},
    {"C2", "Kemco"},
    {"C3", "Square Soft"},
    {"C4", "Onion Software"},
    {"C5", "Data East"},
    {"C6", "Tonkin House"},
    {"C8", "Koei"},
    {"C9", "UPL Co., Ltd"},
    {"CA", "Konami"},
    {"CB", "VAP Inc"},
    {"CC", "USE Co., Ltd"},
    {"CD", "Meldac"},
    {"CE", "Pony Canyon Inc."},
    {"CF", "Namco"},
    {"D0", "Taito"},
    {"D1", "Sofel Co."},
    {"D2", "Quest Corp."},
    {"D3", "Sigma Enterprises Inc"},
    {"D4", "ASK Kodansha"},
    {"D6", "Naxat Soft"},
    {"D7", "Copia System"},
    {"D9", "Banpresto"},
    {"DA", "Tomy"},
    {"DB", "Hiro"},
    {"DD", "NCS"},
    {"DE", "Human"},
    {"DF", "Hi-Tech Expressions"},
    {"E0", "Jaleco"},
    {"E1", "Towachiki"},
    {"E2", "Yutaka"},
    {"E3", "Varie"},
    {"E5", "Epoch Co., Ltd"},
    {"E7", "Athena"},
    {"E8", "Asmik"},
    {"E9", "Natsume"},
    {"EA", "King Records/A Wave"},
    {"EB", "Atlus"},
    {"EC", "Epic/Sony Records"},
    {"EE", "IGS Corp."},
    {"F0", "A Wave Inc"},
};

constexpr std::string_view UnknownLicensee = "<Unknown>";

constexpr bool LicenseeCodesAreUnique() {
  for (std::size_t i = 0; i < std::size(LicenseeNames); ++i) {
    for (std::size_t j = i + 1; j < std::size(LicenseeNames); ++j) {
      if (LicenseeNames[i].code == LicenseeNames[j].code) return false;
    }
  }
  return true;
}

constexpr bool LicenseeEntriesFit() {
  for (const Licensee& entry : LicenseeNames) {
    if (entry.code.size() != 2 || entry.name.size() > LicenseeMaximum) return false;
  }
  return true;
}

static_assert(std::size(LicenseeNames) == 123);
static_assert(LicenseeCodesAreUnique());
static_assert(LicenseeEntriesFit());

// The code's value when it is two upper-case hexadecimal digits, else -1.
constexpr int CodeValue(std::string_view code) {
  if (code.size() != 2 || HexDigitValue(code[0]) < 0 || HexDigitValue(code[1]) < 0) return -1;
  return HexDigitValue(code[0]) * 16 + HexDigitValue(code[1]);
}

// The entry of each code value (or none): the listing looks up a name for
// every image, and a search through the table compared every entry for a
// code without one.
constexpr std::uint8_t NoLicensee = 0xFF;
constexpr std::array<std::uint8_t, 256> LicenseeIndexOfCode = [] {
  std::array<std::uint8_t, 256> index{};
  index.fill(NoLicensee);
  for (std::size_t i = 0; i < std::size(LicenseeNames); ++i) {
    index[static_cast<std::size_t>(CodeValue(LicenseeNames[i].code))] =
        static_cast<std::uint8_t>(i);
  }
  return index;
}();

constexpr bool LicenseeCodesAreHex() {
  for (const Licensee& entry : LicenseeNames) {
    if (CodeValue(entry.code) < 0) return false;
  }
  return true;
}
static_assert(LicenseeCodesAreHex());

// Every one of the 256 codes gets a text: the table's entry cut to the
// maximum, or the unknown text with the code in hexadecimal.
template <std::size_t Max, std::size_t Count>
constexpr std::array<BoundedText<Max>, 256> BuildCodeTexts(const CodedName (&table)[Count],
                                                           std::string_view unknown_prefix) {
  std::array<BoundedText<Max>, 256> texts{};
  for (std::size_t code = 0; code < texts.size(); ++code) {
    char unknown[Max] = {};
    std::size_t length = 0;
    for (char c : unknown_prefix) unknown[length++] = c;
    unknown[length++] = HexDigits[code >> 4];
    unknown[length++] = HexDigits[code & 0x0F];
    texts[code] = CutToMaximum<Max>(std::string_view(unknown, length));
  }
  for (const CodedName& entry : table) texts[entry.code] = CutToMaximum<Max>(entry.name);
  return texts;
}

constexpr auto CartridgeTypeTexts =
    BuildCodeTexts<CartridgeTypeMaximum>(CartridgeTypeNames, "Unknown type $");
// The information screen's value field ends before the frame at column 64.
constexpr std::size_t InformationFieldWidth = 29;
constexpr std::uint8_t LastClassicCartridgeType = 0x03;

constexpr bool LaterCartridgeTypesFitTheFrame() {
  for (std::size_t code = LastClassicCartridgeType + 1; code < CartridgeTypeTexts.size(); ++code) {
    if (CartridgeTypeTexts[code].length > InformationFieldWidth) return false;
  }
  return true;
}
static_assert(LaterCartridgeTypesFitTheFrame());

constexpr auto RomSizeTexts = BuildCodeTexts<RomSizeMaximum>(RomSizeNames, "Unknown size $");
constexpr auto SramSizeTexts = BuildCodeTexts<SramSizeMaximum>(SramSizeNames, "Unknown size $");

// The licensee's name as its field shows it.
std::string LicenseeField(std::string_view name) {
  return std::string(FixedText<LicenseeFieldWidth>(name).view());
}

}  // namespace

std::string LicenseeName(std::string_view code_text) {
  // Every code of the table is two upper-case hexadecimal digits; any
  // other text has no entry.
  const int value = CodeValue(code_text);
  if (value < 0) return LicenseeField(UnknownLicensee);
  const std::uint8_t entry = LicenseeIndexOfCode[static_cast<std::size_t>(value)];
  return LicenseeField(entry == NoLicensee ? UnknownLicensee : LicenseeNames[entry].name);
}

std::string_view LanguageText(std::uint8_t destination_code) {
  return LanguageNames[destination_code == 0 ? 0 : 1].View();
}

std::string_view CartridgeTypeText(std::uint8_t cartridge_type) {
  return CartridgeTypeTexts[cartridge_type].View();
}

std::string_view RomSizeText(std::uint8_t rom_size_code) {
  return RomSizeTexts[rom_size_code].View();
}

std::string_view SramSizeText(std::uint8_t sram_size_code) {
  return SramSizeTexts[sram_size_code].View();
}

}  // namespace zobrix
