// The framed progress bar with its label and percentage, and that
// percentage of two counts.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace zobrix {

// done / total * 100 rounded to the nearest whole number, halves away from
// zero, exact for any 64-bit counts; values above 100 stay (the meter
// draws them as 100), and what does not fit 16 bits is 65535. A total of 0
// gives 0 for nothing done, else 65535.
std::uint16_t ProgressPercent(std::uint64_t done, std::uint64_t total);

// Draws the 58x3 box with its top-left corner at column, row; percentages
// above 100 are drawn as 100, labels are cut to 50 characters.
void ShowProgressMeter(Machine& machine, int column, int row, std::uint16_t percent,
                       std::string_view label);

}  // namespace zobrix
