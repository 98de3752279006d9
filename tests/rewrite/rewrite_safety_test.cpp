// Tests that the rewriting commands never leave a destination half-written:
// runs in threads at the same time. A failing write, flush or rename at any
// point of a run: rewrite_safety_posix_test.cpp; runs of the real program
// side by side and killed ones: rewrite_processes_test.cpp.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "rewrite/rewrite_fixture.h"
#include "support/rewrite_cases.h"

namespace zobrix::testing {
namespace {

using Scenario = RewriteCase;

std::vector<Scenario> Scenarios() {
  return RewriteCasesWithVariants();
}

TEST(RewriteConcurrencyTest, MachinesInThreadsEachRewriteTheirOwnFile) {
  const std::vector<Scenario> scenarios = Scenarios();
  constexpr int Rounds = 3;
  std::vector<TempDir> dirs(scenarios.size());
  std::vector<std::string> failures(scenarios.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < Rounds; ++round) {
        TempDir& dir = dirs[i];
        scenarios[i].Prepare(dir.path());
        TestMachine m(scenarios[i].ArgumentsIn(dir.path()));
        m.PushKeys(scenarios[i].keys);
        if (RunZobrix(m) != 0) failures[i] += "exit code; ";
        if (ReadFile(dir.File(scenarios[i].destination)) != scenarios[i].expected) {
          failures[i] += "content; ";
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    EXPECT_EQ(failures[i], "") << scenarios[i].name;
  }
}

}  // namespace
}  // namespace zobrix::testing
