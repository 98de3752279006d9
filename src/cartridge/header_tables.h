// The tables that turn the coded bytes of the cartridge header into text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The licensee code is looked up as HexByte writes it.
#include "text/hex_digits.h"

namespace zobrix {

// The publisher for a two-digit licensee code text, filled with blanks to
// 28 characters; "<Unknown>" for a code without entry.
std::string LicenseeName(std::string_view code_text);

// The texts shown for each coded header byte; every code has a text.
std::string_view LanguageText(std::uint8_t destination_code);
std::string CartridgeTypeText(std::uint8_t cartridge_type);
std::string RomSizeText(std::uint8_t rom_size_code);
std::string SramSizeText(std::uint8_t sram_size_code);

}  // namespace zobrix
