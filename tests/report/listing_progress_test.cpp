// Tests of the listing meter's percentage of its three counters.
#include "report/listing_progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "platform/testing/test_machine.h"
#include "shell/progress_meter.h"

namespace zobrix {
namespace {

struct PercentCase {
  const char* name;
  std::int64_t done;
  std::int64_t total;
  std::uint16_t percent;
  friend void PrintTo(const PercentCase& c, std::ostream* out) { *out << c.name; }
};

class ListingPercentTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(ListingPercentTest, RoundsHalvesAwayFromZero) {
  const PercentCase& c = GetParam();
  EXPECT_EQ(ListingPercent({c.done, c.total, 0}), c.percent);
}

// With 5 files of which 2 are images: 15 steps fall to 9 in the
// classification pass, the record pass climbs to 11, the two rows bring
// done to 11.
INSTANTIATE_TEST_SUITE_P(
    Counters, ListingPercentTest,
    ::testing::Values(
        PercentCase{"NothingDone", 0, 15, 0}, PercentCase{"FirstFileOfFifteenSteps", 1, 15, 7},
        PercentCase{"ClassificationEnds", 5, 9, 56}, PercentCase{"FirstRecord", 7, 10, 70},
        PercentCase{"FirstRow", 10, 11, 91}, PercentCase{"LastRow", 11, 11, 100},
        PercentCase{"HalfRoundsUp", 1, 8, 13}, PercentCase{"BelowHalfRoundsDown", 1, 3, 33},
        PercentCase{"TwoThirdsRoundUp", 2, 3, 67},
        // Files that vanish between the passes can take every
        // step back, or more.
        PercentCase{"NoStepsLeft", 4, 0, 100}, PercentCase{"FewerThanNoSteps", 4, -2, 100},
        PercentCase{"BeyondBillionsOfFiles", 6000000000, 12000000000, 50}),
    [](const ::testing::TestParamInfo<PercentCase>& info) { return info.param.name; });

// Every count the listing's own steps can reach gives the meter's
// percentage, rounded as every meter rounds it; so do counts beyond the
// steps (more done than total) and counts too large for a plain product.
TEST(ListingPercentTest, GivesTheMetersPercentageForEveryCount) {
  for (std::int64_t total = 1; total <= 400; ++total) {
    for (std::int64_t done = 0; done <= total + 3; ++done) {
      ASSERT_EQ(
          ListingPercent({done, total, 0}),
          ProgressPercent(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total)))
          << done << " of " << total;
    }
  }
  for (const std::int64_t done :
       {std::int64_t{1} << 47, std::int64_t{1} << 48, std::int64_t{1} << 62}) {
    EXPECT_EQ(
        ListingPercent({done - 1, done, 0}),
        ProgressPercent(static_cast<std::uint64_t>(done - 1), static_cast<std::uint64_t>(done)));
  }
}

// The meter is drawn when its percentage or its label changes, and a step
// that changes neither leaves the page alone.
TEST(ListingProgressTest, MeterIsDrawnOnlyWhenWhatItShowsChanges) {
  TestMachine m;
  int updates = 0;
  m.WatchPage([&updates] { ++updates; });
  ListingProgress progress{0, 300, 0};
  struct Step {
    std::int64_t done;
    std::string_view label;
    bool drawn;
    const char* shown;
  };
  // 1 of 300 steps is 0.33 percent, 2 and 3 round to 1 percent.
  const Step steps[] = {
      {1, SearchingLabel, true, "  0%"},  {2, SearchingLabel, true, "  1%"},
      {3, SearchingLabel, false, "  1%"}, {3, WritingLabel, true, "  1%"},
      {4, WritingLabel, false, "  1%"},   {300, WritingLabel, true, "100%"},
      {300, WritingLabel, false, "100%"},
  };
  for (const Step& step : steps) {
    progress.done = step.done;
    const int before = updates;
    ShowListingProgress(m, progress, step.label);
    EXPECT_EQ(updates > before, step.drawn) << step.done << " " << step.label;
    EXPECT_EQ(m.TextAt(52, 13, 4), step.shown) << step.done;
    EXPECT_EQ(m.TextAt(5, 11, static_cast<int>(step.label.size())), step.label);
  }
}

}  // namespace
}  // namespace zobrix
