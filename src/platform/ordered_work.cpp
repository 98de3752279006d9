// Pieces of work claimed from one counter by every thread, each result in
// its own slot, taken in order by the calling thread.
#include "platform/ordered_work.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace zobrix {

namespace {

class OrderedWork {
 public:
  OrderedWork(std::size_t count, const std::function<void(std::size_t)>& work)
      : count_(count), work_(work), done_(OrderedWorkWindow, 0), errors_(OrderedWorkWindow) {}

  // The next piece, if it lies inside the window. A worker waits for the
  // window to move; the calling thread never does, since it is the one
  // that moves it.
  std::optional<std::size_t> Claim(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (stop_ || next_ >= count_) return std::nullopt;
      if (next_ < taken_ + OrderedWorkWindow) return next_++;
      if (!wait) return std::nullopt;
      ++workers_waiting_;
      window_moved_.wait(lock);
      --workers_waiting_;
    }
  }

  void Do(std::size_t i) {
    std::exception_ptr error;
    try {
      work_(i);
    } catch (...) {
      error = std::current_exception();
    }
    const std::size_t slot = i % OrderedWorkWindow;
    bool wake = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      errors_[slot] = std::move(error);
      done_[slot] = 1;
      wake = caller_waiting_;
    }
    if (wake) piece_done_.notify_one();
  }

  void Work() {
    while (const std::optional<std::size_t> i = Claim(true)) Do(*i);
  }

  // Waits for piece i, doing later pieces meanwhile where there are any.
  void AwaitPiece(std::size_t i) {
    const std::size_t slot = i % OrderedWorkWindow;
    for (;;) {
      if (IsDone(slot)) return;
      if (const std::optional<std::size_t> mine = Claim(false)) {
        Do(*mine);
        continue;
      }
      // Piece i is a worker's: every piece up to the counter is claimed.
      std::unique_lock<std::mutex> lock(mutex_);
      caller_waiting_ = true;
      piece_done_.wait(lock, [&] { return done_[slot] != 0; });
      caller_waiting_ = false;
      return;
    }
  }

  std::exception_ptr ErrorOf(std::size_t i) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return errors_[i % OrderedWorkWindow];
  }

  // Piece i is taken: its slot is free for piece i + OrderedWorkWindow.
  void Taken(std::size_t i) {
    const std::size_t slot = i % OrderedWorkWindow;
    bool wake = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      errors_[slot] = nullptr;
      done_[slot] = 0;
      taken_ = i + 1;
      wake = workers_waiting_ > 0;
    }
    if (wake) window_moved_.notify_all();
  }

  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    window_moved_.notify_all();
  }

 private:
  bool IsDone(std::size_t slot) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return done_[slot] != 0;
  }

  const std::size_t count_;
  const std::function<void(std::size_t)>& work_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable window_moved_;
  std::condition_variable piece_done_;
  std::size_t next_ = 0;
  std::size_t taken_ = 0;
  std::size_t workers_waiting_ = 0;
  bool caller_waiting_ = false;
  bool stop_ = false;
  std::vector<unsigned char> done_;
  std::vector<std::exception_ptr> errors_;
};

// The worker threads of one run, stopped and joined however it ends.
class Workers {
 public:
  explicit Workers(OrderedWork& work) : work_(work) {}
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() {
    work_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }

  // Starts up to `count` workers; fewer when the system has no more.
  void Start(std::size_t count, const WorkerStart& start) {
    for (std::size_t k = 0; k < count; ++k) {
      try {
        threads_.push_back(start([this] { work_.Work(); }));
      } catch (const std::system_error&) {
        return;
      }
    }
  }

 private:
  OrderedWork& work_;
  std::vector<std::thread> threads_;
};

}  // namespace

std::thread StartPlainWorker(std::function<void()> work) {
  return std::thread(std::move(work));
}

void RunInOrder(std::size_t count, std::size_t threads,
                const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& take, const WorkerStart& start) {
  if (threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      take(i);
    }
    return;
  }
  OrderedWork pieces(count, work);
  Workers workers(pieces);
  workers.Start(threads - 1, start);
  for (std::size_t i = 0; i < count; ++i) {
    pieces.AwaitPiece(i);
    if (const std::exception_ptr error = pieces.ErrorOf(i)) std::rethrow_exception(error);
    take(i);
    pieces.Taken(i);
  }
}

}  // namespace zobrix
