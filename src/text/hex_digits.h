// The value of one upper-case hexadecimal digit.
#pragma once

namespace zobrix {

// 0 to 15 for '0' to '9' and 'A' to 'F'; -1 for any other character.
constexpr int HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace zobrix
