// The meter's percentage, in whole numbers so that halves round exactly.
#include "shell/progress_percent.h"

#include <limits>

namespace zobrix {

namespace {

constexpr std::uint16_t LargestPercent = std::numeric_limits<std::uint16_t>::max();

// floor(factor * part / whole), the product in 128 bits so that nothing
// overflows.
std::uint64_t ScaledQuotient(std::uint64_t factor, std::uint64_t part, std::uint64_t whole) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(factor) * part / whole);
}

}  // namespace

std::uint16_t ProgressPercent(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return done == 0 ? 0 : LargestPercent;
  const std::uint64_t whole_times = done / total;
  if (whole_times > LargestPercent / 100) return LargestPercent;
  // Rounding half up: floor(x + 1/2) = floor((floor(2x) + 1) / 2), with
  // 2x the doubled percentage of what is left after the whole times.
  const std::uint64_t doubled = ScaledQuotient(200, done % total, total);
  const std::uint64_t percent = 100 * whole_times + (doubled + 1) / 2;
  return percent > LargestPercent ? LargestPercent : static_cast<std::uint16_t>(percent);
}

}  // namespace zobrix
