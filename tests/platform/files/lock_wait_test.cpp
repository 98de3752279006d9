// The wait for a lock that another run holds, on a clock the test runs:
// the notice once, within a second; the limit behind one holder, started
// again when the lock changes hands; no wait at all where asked.
#include "platform/files/lock_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/files/file.h"

namespace zobrix {
namespace {

using std::chrono::milliseconds;

// Time passes only in the waiter's own pauses.
class FakeClock : public WaitClock {
 public:
  std::chrono::steady_clock::time_point Now() override { return start_ + elapsed_; }
  void Pause(milliseconds duration) override {
    elapsed_ += duration;
    ++pauses_;
  }
  milliseconds elapsed() const { return elapsed_; }
  int pauses() const { return pauses_; }

 private:
  std::chrono::steady_clock::time_point start_{};
  milliseconds elapsed_{0};
  int pauses_ = 0;
};

// Holders in turn, each for a time; then the lock is free (or, with
// never_free, the last holder keeps it).
struct Holder {
  std::uint64_t id;
  milliseconds until;  // elapsed time at which it lets go
};

struct WaitOutcome {
  bool gave_up = false;
  std::optional<DosError> error;
  std::string reason;
  milliseconds ended{0};
  std::vector<milliseconds> notices;  // when each notice came
};

WaitOutcome WaitBehind(const std::vector<Holder>& holders, LockWait wait) {
  FakeClock clock;
  WaitOutcome outcome;
  const auto try_lock = [&] {
    for (const Holder& holder : holders) {
      if (clock.elapsed() < holder.until) return LockTry{LockResult::Busy, holder.id};
    }
    return LockTry{LockResult::Locked, 0};
  };
  try {
    WaitForLock(
        clock, wait, try_lock, [&] { outcome.notices.push_back(clock.elapsed()); }, "GAME.GB",
        FileInUseReason);
  } catch (const IoError& error) {
    outcome.gave_up = true;
    outcome.error = error.error();
    outcome.reason = error.host_reason();
  }
  outcome.ended = clock.elapsed();
  return outcome;
}

TEST(LockWaitTest, OneHolderWhoNeverLetsGoIsNamedOnceWithinASecondAndGivenUpOnAfterTenSeconds) {
  const WaitOutcome outcome = WaitBehind({{7, milliseconds(1000000)}}, LockWait::Wait);
  EXPECT_TRUE(outcome.gave_up);
  EXPECT_EQ(outcome.error, DosError::AccessDenied);  // run-time error 5
  EXPECT_EQ(outcome.reason, FileInUseReason);
  ASSERT_EQ(outcome.notices.size(), 1u);
  EXPECT_LE(outcome.notices[0], milliseconds(1000));
  EXPECT_GE(outcome.ended, milliseconds(10000));
  EXPECT_LT(outcome.ended, milliseconds(10000) + 2 * LockRetryInterval);
}

TEST(LockWaitTest, ALockThatChangesHandsStartsTheLimitAgain) {
  // Three runs ahead, each for six seconds: eighteen seconds in all, but
  // never ten behind one of them.
  const WaitOutcome outcome =
      WaitBehind({{1, milliseconds(6000)}, {2, milliseconds(12000)}, {3, milliseconds(18000)}},
                 LockWait::Wait);
  EXPECT_FALSE(outcome.gave_up) << outcome.reason;
  EXPECT_GE(outcome.ended, milliseconds(18000));
  EXPECT_EQ(outcome.notices.size(), 1u);
  // The same runs where nothing tells one hold from the next: the limit
  // counts from the start.
  const WaitOutcome unknown =
      WaitBehind({{0, milliseconds(6000)}, {0, milliseconds(12000)}}, LockWait::Wait);
  EXPECT_TRUE(unknown.gave_up);
  EXPECT_LT(unknown.ended, milliseconds(10000) + 2 * LockRetryInterval);
}

TEST(LockWaitTest, AShortWaitSaysNothingAndAFreeLockIsTakenAtOnce) {
  const WaitOutcome short_wait = WaitBehind({{5, milliseconds(200)}}, LockWait::Wait);
  EXPECT_FALSE(short_wait.gave_up);
  EXPECT_TRUE(short_wait.notices.empty());
  const WaitOutcome free = WaitBehind({}, LockWait::Wait);
  EXPECT_FALSE(free.gave_up);
  EXPECT_EQ(free.ended, milliseconds(0));
}

TEST(LockWaitTest, ARunThatMustNotWaitGivesUpAtOnceAndSaysNothing) {
  const WaitOutcome outcome = WaitBehind({{9, milliseconds(1000000)}}, LockWait::DoNotWait);
  EXPECT_TRUE(outcome.gave_up);
  EXPECT_EQ(outcome.error, DosError::AccessDenied);
  EXPECT_EQ(outcome.ended, milliseconds(0));
  EXPECT_TRUE(outcome.notices.empty());
}

TEST(LockWaitTest, AHostWithoutLocksGoesOnAtOnce) {
  FakeClock clock;
  const LockResult result = WaitForLock(
      clock, LockWait::Wait,
      [] {
        return LockTry{LockResult::Unsupported, 0};
      },
      {}, "GAME.GB", FileInUseReason);
  EXPECT_EQ(result, LockResult::Unsupported);
  EXPECT_EQ(clock.pauses(), 0);
}

TEST(LockWaitTest, TheNoticeNamesTheFileAndIsToldOnlyOnce) {
  EXPECT_NE(LockWaitLine("C:\\GAMES\\TETRIS.GB").find("C:\\GAMES\\TETRIS.GB"), std::string::npos);
  int told = 0;
  const LockWaitNotice once = NoticeOnce([&] { ++told; });
  once();
  once();
  EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace zobrix
