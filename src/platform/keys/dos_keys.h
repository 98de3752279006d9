// Keys as DOS delivers them: characters and extended keys with scan codes.
#pragma once

#include <cstdint>

namespace zobrix {

// One key as DOS delivers it: a character, or an extended key (a zero byte
// followed by the scan code).
struct Key {
  bool extended = false;
  std::uint8_t code = 0;  // the character, or the scan code of an extended key
  friend bool operator==(const Key&, const Key&) = default;
};

namespace keys {
constexpr std::uint8_t Backspace = 0x08;
constexpr std::uint8_t Enter = 0x0D;
constexpr std::uint8_t Escape = 0x1B;
constexpr std::uint8_t CtrlBackspace = 0x7F;
}  // namespace keys

namespace scan {
constexpr std::uint8_t F1 = 0x3B;  // F1 to F10 are 3Bh to 44h
constexpr std::uint8_t F10 = 0x44;
constexpr std::uint8_t Home = 0x47;
constexpr std::uint8_t Up = 0x48;
constexpr std::uint8_t PageUp = 0x49;
constexpr std::uint8_t Left = 0x4B;
constexpr std::uint8_t Right = 0x4D;
constexpr std::uint8_t End = 0x4F;
constexpr std::uint8_t Down = 0x50;
constexpr std::uint8_t PageDown = 0x51;
constexpr std::uint8_t Insert = 0x52;
constexpr std::uint8_t Delete = 0x53;
// A key that no command takes: unknown sequences and non-ASCII characters.
constexpr std::uint8_t Unknown = 0x00;
}  // namespace scan

constexpr Key CharKey(std::uint8_t c) {
  return Key{false, c};
}
constexpr Key ExtendedKey(std::uint8_t scan_code) {
  return Key{true, scan_code};
}

}  // namespace zobrix
