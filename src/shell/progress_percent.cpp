// The meter's percentage, in whole numbers so that halves round exactly.
#include "shell/progress_percent.h"

#include <limits>

namespace zobrix {

std::uint16_t ProgressPercent(std::uint64_t done, std::uint64_t total) {
  constexpr std::uint16_t LargestPercent = std::numeric_limits<std::uint16_t>::max();
  if (total == 0) return done == 0 ? 0 : LargestPercent;
  // Rounding half up: floor(x + 1/2) = floor((floor(2x) + 1) / 2), the
  // doubled percentage 2x in 128 bits so that nothing overflows.
  const unsigned __int128 doubled = static_cast<unsigned __int128>(done) * 200 / total;
  const unsigned __int128 percent = (doubled + 1) / 2;
  return percent > LargestPercent ? LargestPercent : static_cast<std::uint16_t>(percent);
}

}  // namespace zobrix
