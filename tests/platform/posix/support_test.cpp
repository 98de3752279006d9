// The host helpers: random tokens for names that must not collide, and
// worker threads that leave signals to the main thread.
#include "platform/posix/support.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <initializer_list>
#include <set>
#include <string>
#include <thread>

namespace zobrix::posix {
namespace {

TEST(PosixSupportTest, RandomTokenIsSixteenLowerCaseHexDigits) {
  const std::string token = posix::RandomToken();
  ASSERT_EQ(token.size(), 16u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
}

TEST(PosixSupportTest, RandomTokensDoNotRepeat) {
  // 64 random bits each: a repeat among a thousand is far beyond chance.
  std::set<std::string> tokens;
  for (int i = 0; i < 1000; ++i) tokens.insert(posix::RandomToken());
  EXPECT_EQ(tokens.size(), 1000u);
}

TEST(PosixSupportTest, RandomTokensUseEveryDigit) {
  // Each digit comes from four random bits: over many tokens every one of
  // the sixteen shows, in the first place and in the last.
  std::set<char> first;
  std::set<char> last;
  for (int i = 0; i < 2000; ++i) {
    const std::string token = posix::RandomToken();
    first.insert(token.front());
    last.insert(token.back());
  }
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(last.size(), 16u);
}

}  // namespace
}  // namespace zobrix::posix

namespace zobrix::testing {
namespace {

bool Holds(const sigset_t& set, std::initializer_list<int> signals) {
  for (const int signal : signals) {
    if (::sigismember(&set, signal) != 1) return false;
  }
  return true;
}

// Signals reach only the thread that draws and waits for keys: a worker
// holds every one of them, and its creator keeps the mask it had.
TEST(PosixSupportTest, WorkerHoldsEverySignalAndItsCreatorKeepsItsMask) {
  sigset_t before;
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
  sigset_t in_worker;
  ::sigemptyset(&in_worker);
  std::thread worker = posix::StartWorkerWithSignalsHeld(
      [&in_worker] { ::pthread_sigmask(SIG_SETMASK, nullptr, &in_worker); });
  worker.join();
  EXPECT_TRUE(Holds(in_worker, {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH,
                                SIGPIPE, SIGXFSZ, SIGUSR1}));
  sigset_t after;
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    EXPECT_EQ(::sigismember(&after, signal), ::sigismember(&before, signal)) << signal;
  }
}

}  // namespace
}  // namespace zobrix::testing
