// The progress meter's percentage of two byte counts.
#pragma once

#include <cstdint>

namespace zobrix {

// done / total * 100 rounded to the nearest whole number, halves away from
// zero, exact for any 64-bit counts; values above 100 stay (the meter
// draws them as 100), and what does not fit 16 bits is 65535. A total of 0
// gives 0 for nothing done, else 65535.
std::uint16_t ProgressPercent(std::uint64_t done, std::uint64_t total);

}  // namespace zobrix
