// The framed progress bar with its label and percentage.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace zobrix {

// Draws the 58x3 box with its top-left corner at column, row; percentages
// above 100 are drawn as 100, labels are cut to 50 characters.
void ShowProgressMeter(Machine& machine, int column, int row, std::uint16_t percent,
                       std::string_view label);

}  // namespace zobrix
