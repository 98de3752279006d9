// Independent pieces of work done ahead on worker threads, their results
// taken in order on the calling thread: a survey of thousands of files
// spends most of its time waiting for the system, which several threads
// can do at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace zobrix {

// How many pieces may be done ahead of the one taken next: the caller
// keeps this many results at most, in slot i % OrderedWorkWindow.
inline constexpr std::size_t OrderedWorkWindow = 256;

// The results of count pieces while they wait for their take: a piece
// puts its own, the take takes it out again.
template <typename Result>
class OrderedSlots {
 public:
  explicit OrderedSlots(std::size_t count) : slots_(std::min(count, OrderedWorkWindow)) {}
  void Put(std::size_t i, Result result) { slots_[i % OrderedWorkWindow] = std::move(result); }
  Result Take(std::size_t i) { return std::exchange(slots_[i % OrderedWorkWindow], Result{}); }

 private:
  std::vector<Result> slots_;
};

// Starts one worker thread; the host sets it up (which signals reach it).
using WorkerStart = std::function<std::thread(std::function<void()> work)>;

// A worker started as it is, for hosts that need nothing more.
std::thread StartPlainWorker(std::function<void()> work);

// Runs work(i) for every i below count on up to `threads` threads, the
// calling one among them, and take(i) on the calling thread in the order
// of i, each after its work(i) ended. work(i) starts only after take of
// i - OrderedWorkWindow, and must touch nothing shared but its own slot.
// When work(i) throws, that exception comes out of here in the place of
// take(i), and take runs for no later piece. An exception of take stops
// the workers and passes on. With one thread, or a thread that cannot be
// started, the pieces run on the calling thread: work(0), take(0),
// work(1), take(1) and so on.
void RunInOrder(std::size_t count, std::size_t threads,
                const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& take, const WorkerStart& start);

}  // namespace zobrix
