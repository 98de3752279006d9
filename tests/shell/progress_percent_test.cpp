// Tests of the meter's percentage of two 64-bit byte counts.
#include "shell/progress_meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace zobrix {
namespace {

// Checks ProgressPercent against a table of byte counts and the whole percentages expected for
// them. The cases cover rounding at the half, totals beyond 32 bits and beyond a double's
// precision, results above 100, and a total of zero.
constexpr std::uint64_t Largest = std::numeric_limits<std::uint64_t>::max();
// The smallest count that no longer fits 32 bits; cut to 32 bits it would become 0.
constexpr std::uint64_t TwoTo32 = std::uint64_t{1} << 32;
// 200 * 2^55: one 200th of it is a whole number, far beyond a double's
// 53 bits of precision.
constexpr std::uint64_t HugeTotal = 200 * (std::uint64_t{1} << 55);

struct PercentCase {
  std::string name;
  std::uint64_t done;
  std::uint64_t total;
  // Sixteen bits wide, so larger results are expected to stop at 65535: 65536 of 100 would be
  // 65536 percent and gives 65535.
  std::uint16_t percent;
  friend void PrintTo(const PercentCase& c, std::ostream* out) { *out << c.name; }
};

class ShellProgressPercentTest : public ::testing::TestWithParam<PercentCase> {};

// 1 of 200 is 0.5 and gives 1, while 4999 of 1000000 is 0.4999 and gives 0.
TEST_P(ShellProgressPercentTest, RoundsHalvesAwayFromZero) {
  const PercentCase& c = GetParam();
  EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// The pairs around a half show the arithmetic must be exact. HugeTotal / 200 is 2^55 and gives 1;
// one less must give 0, though a double cannot tell the two apart. A zero total gives 0 for
// nothing done and 65535 otherwise.
INSTANTIATE_TEST_SUITE_P(
    ShellTable, ShellProgressPercentTest,
    ::testing::Values(
        PercentCase{"RemoveCommandStart", 1, 1000, 0}, PercentCase{"AddCommandStart", 0, 66560, 0},
        PercentCase{"HalfOfOnePercent", 1, 200, 1}, PercentCase{"QuarterOfOnePercent", 1, 400, 0},
        PercentCase{"OneAndAHalf", 15, 1000, 2}, PercentCase{"TwoAndAHalf", 25, 1000, 3},
        PercentCase{"TwelveAndAHalf", 1, 8, 13}, PercentCase{"SixtyTwoAndAHalf", 5, 8, 63},
        PercentCase{"EightySevenAndAHalf", 7, 8, 88},
        PercentCase{"NinetyNineAndAHalf", 995, 1000, 100},
        PercentCase{"JustBelowAHalf", 4999, 1000000, 0}, PercentCase{"Half", 1, 2, 50},
        PercentCase{"All", 2, 2, 100}, PercentCase{"LastBlockOfARemove", 65537, 66560, 98},
        PercentCase{"AddCommandOvershoots", 66048, 65536, 101},
        // Twice a 3 GiB image plus a patch: beyond 32 bits.
        PercentCase{"ThreeQuartersBeyond32Bits", 3 * TwoTo32, 4 * TwoTo32, 75},
        PercentCase{"HalfBeyond32Bits", TwoTo32 + 1, 200 * (TwoTo32 + 1), 1},
        PercentCase{"JustBelowAHalfBeyond32Bits", TwoTo32, 200 * (TwoTo32 + 1), 0},
        PercentCase{"ExactHalfBeyondADouble", HugeTotal / 200, HugeTotal, 1},
        PercentCase{"OneBelowAHalfBeyondADouble", HugeTotal / 200 - 1, HugeTotal, 0},
        PercentCase{"TwoAndAHalfBeyondADouble", 5 * (HugeTotal / 200), HugeTotal, 3},
        PercentCase{"LargestCounts", Largest, Largest, 100},
        PercentCase{"HalfOfTheLargest", Largest / 2, Largest, 50},
        PercentCase{"OneOfTheLargest", 1, Largest, 0},
        PercentCase{"LargestFraction", Largest - 1, Largest, 100},
        PercentCase{"TooLargeFor16Bits", TwoTo32, 1, 65535},
        PercentCase{"Largest16BitPercent", 65535, 100, 65535},
        PercentCase{"OneOver16Bits", 65536, 100, 65535}, PercentCase{"NothingOfNothing", 0, 0, 0},
        PercentCase{"SomethingOfNothing", 5, 0, 65535}),
    [](const ::testing::TestParamInfo<PercentCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zobrix
