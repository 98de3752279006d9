// Small text functions that every command uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zobrix {

// ASCII a-z to A-Z; every other byte unchanged.
constexpr char UpperCaseLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// The same for each byte of the text.
std::string UpperCase(std::string_view text);
// The part after the last backslash ('/' counts as one); a trailing
// separator is skipped first.
std::string BaseName(std::string_view path);
// Decimal, leading minus for negatives, no padding.
std::string IntToStr(std::int32_t value);

}  // namespace zobrix
