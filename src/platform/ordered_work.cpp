// Pieces of work claimed from one counter by every thread, each result in
// its own slot, taken in order by the calling thread.
#include "platform/ordered_work.h"

#include <atomic>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace zobrix {

namespace {

class OrderedWork {
 public:
  OrderedWork(std::size_t count, const std::function<void(std::size_t)>& work)
      : count_(count), work_(work), done_(OrderedWorkWindow), errors_(OrderedWorkWindow) {}

  // The next piece, if it lies inside the window. A worker waits for the
  // window to move; the calling thread never does, since it is the one
  // that moves it.
  std::optional<std::size_t> Claim(bool wait) {
    std::size_t i = next_.load(std::memory_order_relaxed);
    for (;;) {
      if (stop_.load(std::memory_order_acquire) || i >= count_) return std::nullopt;
      const std::size_t taken = taken_.load(std::memory_order_acquire);
      if (i >= taken + OrderedWorkWindow) {
        if (!wait) return std::nullopt;
        taken_.wait(taken, std::memory_order_acquire);
        i = next_.load(std::memory_order_relaxed);
        continue;
      }
      if (next_.compare_exchange_weak(i, i + 1, std::memory_order_acq_rel)) return i;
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
    errors_[slot] = std::move(error);
    done_[slot].store(1, std::memory_order_release);
    done_[slot].notify_one();
  }

  void Work() {
    while (const std::optional<std::size_t> i = Claim(true)) Do(*i);
  }

  // Waits for piece i, doing later pieces meanwhile where there are any.
  void AwaitPiece(std::size_t i) {
    std::atomic<unsigned char>& done = done_[i % OrderedWorkWindow];
    while (done.load(std::memory_order_acquire) == 0) {
      if (const std::optional<std::size_t> mine = Claim(false)) {
        Do(*mine);
      } else {
        // Piece i is a worker's: every piece up to the counter is claimed.
        done.wait(0, std::memory_order_acquire);
      }
    }
  }

  std::exception_ptr ErrorOf(std::size_t i) { return errors_[i % OrderedWorkWindow]; }

  // Piece i is taken: its slot is free for piece i + OrderedWorkWindow.
  void Taken(std::size_t i) {
    const std::size_t slot = i % OrderedWorkWindow;
    errors_[slot] = nullptr;
    done_[slot].store(0, std::memory_order_relaxed);
    taken_.store(i + 1, std::memory_order_release);
    taken_.notify_all();
  }

  void Stop() {
    stop_.store(true, std::memory_order_release);
    // A value no piece reaches, so that every waiting worker wakes.
    taken_.store(count_ + OrderedWorkWindow, std::memory_order_release);
    taken_.notify_all();
  }

 private:
  const std::size_t count_;
  const std::function<void(std::size_t)>& work_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> taken_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::atomic<unsigned char>> done_;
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
