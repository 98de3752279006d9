// Small text functions that the commands use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/ascii_case.h"

namespace zobrix {

// The printable ASCII characters, 32 to 126.
constexpr bool IsPrintableAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 32 && byte <= 126;
}
// UpperCaseLetter for each byte of the text.
std::string UpperCase(std::string_view text);
// The part after the last backslash ('/' counts as one); a trailing
// separator is skipped first.
std::string BaseName(std::string_view path);
// position / size * 100 with one decimal, halves away from zero,
// right-aligned in six characters (" 100.0"): a progress report.
std::string FormatPercent(std::uint32_t position, std::uint32_t size);

}  // namespace zobrix
