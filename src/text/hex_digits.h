// Upper-case hexadecimal digits: the value of one, and bytes and 16-bit
// words written in them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zobrix {

// The digits, each at its value.
constexpr std::string_view HexDigits = "0123456789ABCDEF";

// 0 to 15 for '0' to '9' and 'A' to 'F'; -1 for any other character.
constexpr int HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// Two digits, the most significant first, a leading zero kept.
inline std::string HexByte(std::uint8_t value) {
  return {HexDigits[value >> 4], HexDigits[value & 0x0F]};
}

// Four digits, the most significant first, leading zeros kept.
inline std::string HexWord(std::uint16_t value) {
  return HexByte(static_cast<std::uint8_t>(value >> 8)) +
         HexByte(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace zobrix
