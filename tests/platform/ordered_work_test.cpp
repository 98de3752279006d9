// Work done ahead on threads and taken in order: the order of the takes,
// the window, and where an exception comes out, whatever the threads do.
#include "platform/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace zobrix::testing {
namespace {

struct OrderCase {
  std::size_t count;
  std::size_t threads;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
  *out << c.count << " pieces on " << c.threads << " threads";
}

class OrderedWorkOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Every piece is taken once, in order, after its own work, and no work
// starts before the piece a window earlier was taken.
TEST_P(OrderedWorkOrderTest, TakesEveryPieceInOrderAfterItsWork) {
  const auto [count, threads] = GetParam();
  std::vector<std::atomic<int>> worked(count);
  std::vector<std::size_t> taken;
  std::atomic<std::size_t> taken_count{0};
  std::atomic<bool> window_kept{true};
  RunInOrder(
      count, threads,
      [&](std::size_t i) {
        if (i >= OrderedWorkWindow && taken_count.load() < i - OrderedWorkWindow + 1) {
          window_kept = false;
        }
        worked[i].fetch_add(1);
      },
      [&](std::size_t i) {
        EXPECT_EQ(worked[i].load(), 1) << i;
        taken.push_back(i);
        taken_count.store(taken.size());
      },
      StartPlainWorker);
  ASSERT_EQ(taken.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(taken[i], i);
    EXPECT_EQ(worked[i].load(), 1) << i;
  }
  EXPECT_TRUE(window_kept);
}

INSTANTIATE_TEST_SUITE_P(PlatformTable, OrderedWorkOrderTest,
                         ::testing::Values(OrderCase{0, 4}, OrderCase{1, 4}, OrderCase{5, 1},
                                           OrderCase{5, 4}, OrderCase{3000, 1}, OrderCase{3000, 2},
                                           OrderCase{3000, 4}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                           return std::to_string(info.param.count) + "Pieces" +
                                  std::to_string(info.param.threads) + "Threads";
                         });

// One thread: the pieces run on the calling thread, each work right before
// its take, as a plain loop would.
TEST(OrderedWorkTest, OneThreadAlternatesWorkAndTakeOnTheCallingThread) {
  std::vector<std::string> events;
  const std::thread::id caller = std::this_thread::get_id();
  RunInOrder(
      3, 1,
      [&](std::size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        events.push_back("work " + std::to_string(i));
      },
      [&](std::size_t i) { events.push_back("take " + std::to_string(i)); }, StartPlainWorker);
  EXPECT_EQ(events,
            (std::vector<std::string>{"work 0", "take 0", "work 1", "take 1", "work 2", "take 2"}));
}

// While one thread is busy with a piece, another takes the next: each
// piece waits until a second thread has done one (for a minute in all at
// most, against a hang), so the test depends neither on how fast the first
// thread is nor on how short a sleep the system gives.
TEST(OrderedWorkTest, SlowPiecesAreSharedAmongTheThreads) {
  std::mutex mutex;
  std::condition_variable another_came;
  std::set<std::thread::id> workers;
  std::size_t taken = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  RunInOrder(
      400, 4,
      [&](std::size_t) {
        std::unique_lock<std::mutex> lock(mutex);
        workers.insert(std::this_thread::get_id());
        another_came.notify_all();
        another_came.wait_until(lock, deadline, [&] { return workers.size() >= 2; });
      },
      [&](std::size_t) { ++taken; }, StartPlainWorker);
  EXPECT_EQ(taken, 400u);
  EXPECT_GE(workers.size(), 2u);
}

class OrderedWorkFailureTest : public ::testing::TestWithParam<std::size_t> {};

// A failing piece's exception comes out where its take would have run: the
// pieces before it are taken, none after it.
TEST_P(OrderedWorkFailureTest, FailingWorkComesOutInThePlaceOfItsTake) {
  const std::size_t threads = GetParam();
  for (const std::size_t failing : {std::size_t{0}, std::size_t{7}, std::size_t{600}}) {
    std::vector<std::size_t> taken;
    try {
      RunInOrder(
          1000, threads,
          [&](std::size_t i) {
            if (i == failing || i == failing + 3) throw std::runtime_error(std::to_string(i));
          },
          [&](std::size_t i) { taken.push_back(i); }, StartPlainWorker);
      ADD_FAILURE() << "no exception for piece " << failing;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), std::to_string(failing));
    }
    ASSERT_EQ(taken.size(), failing);
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
  }
}

// An exception of a take ends the run there; the workers are stopped and
// joined before it passes on: every worker started has ended by then.
TEST_P(OrderedWorkFailureTest, FailingTakeStopsTheWorkers) {
  const std::size_t threads = GetParam();
  std::atomic<std::size_t> worked{0};
  std::atomic<std::size_t> workers_started{0};
  std::atomic<std::size_t> workers_ended{0};
  const WorkerStart counted = [&](std::function<void()> work) {
    workers_started.fetch_add(1);
    return std::thread([&workers_ended, work = std::move(work)] {
      work();
      workers_ended.fetch_add(1);
    });
  };
  std::size_t taken = 0;
  EXPECT_THROW(RunInOrder(
                   100000, threads, [&](std::size_t) { worked.fetch_add(1); },
                   [&](std::size_t i) {
                     if (i == 10) throw std::logic_error("stop");
                     ++taken;
                   },
                   counted),
               std::logic_error);
  EXPECT_EQ(taken, 10u);
  // No worker is left to work on after the return, and no work ran past
  // the window.
  EXPECT_EQ(workers_ended.load(), workers_started.load());
  EXPECT_LE(worked.load(), 10 + OrderedWorkWindow + threads);
}

INSTANTIATE_TEST_SUITE_P(PlatformTable, OrderedWorkFailureTest, ::testing::Values(1, 2, 4),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::to_string(info.param) + "Threads";
                         });

// Where the system gives no thread, the calling thread does every piece.
TEST(OrderedWorkTest, ThreadsThatCannotStartLeaveTheWorkToTheCaller) {
  int starts = 0;
  const WorkerStart refusing = [&starts](std::function<void()>) -> std::thread {
    ++starts;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::size_t> taken;
  RunInOrder(
      1000, 4, [&](std::size_t) { EXPECT_EQ(std::this_thread::get_id(), caller); },
      [&](std::size_t i) { taken.push_back(i); }, refusing);
  EXPECT_EQ(starts, 1);
  ASSERT_EQ(taken.size(), 1000u);
  EXPECT_EQ(taken.back(), 999u);
}

}  // namespace
}  // namespace zobrix::testing
