// Small text functions that every command uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/ascii_case.h"

namespace zobrix {

// UpperCaseLetter for each byte of the text.
std::string UpperCase(std::string_view text);
// The part after the last backslash ('/' counts as one); a trailing
// separator is skipped first.
std::string BaseName(std::string_view path);
// Decimal, leading minus for negatives, no padding.
std::string IntToStr(std::int32_t value);

}  // namespace zobrix
