// Tests that the rewriting commands never leave a destination half-written
// when a write, flush or rename of the POSIX file layer fails at any point
// of a run. Runs in threads at the same time: rewrite_safety_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "rewrite/rewrite_fixture.h"
#include "support/failing_sys_calls.h"
#include "support/rewrite_cases.h"

namespace zobrix::testing {
namespace {

using Call = FailingSysCalls::Call;

using Scenario = RewriteCase;

std::vector<Scenario> Scenarios() {
  return RewriteCasesWithVariants();
}

struct Outcome {
  int exit_code;
  std::string report;
  std::string destination;
  mode_t mode;
  std::vector<std::string> names;  // in the destination's directory
  int renames;                     // renames and links that happened
};

Outcome RunScenario(const Scenario& s, const TempDir& dir, FailingSysCalls& sys) {
  TestMachine m(s.ArgumentsIn(dir.path()), sys);
  m.PushKeys(s.keys);
  Outcome outcome;
  outcome.exit_code = RunZobrix(m);
  outcome.report = m.RuntimeErrorReport();
  outcome.destination = ReadFile(dir.File(s.destination));
  outcome.mode = FileMode(dir.File(s.destination));
  outcome.names = ListDirectory(dir.path());
  outcome.renames = sys.Count(Call::Rename) + sys.Count(Call::LinkAt);
  return outcome;
}

struct FaultKind {
  const char* name;
  Call call;
  bool short_write;  // a write of nothing, as on a full disk
  int error_number;
};

const FaultKind FaultKinds[] = {
    {"write_eio", Call::Write, false, EIO}, {"write_enospc", Call::Write, false, ENOSPC},
    {"short_write", Call::Write, true, 0},  {"fsync", Call::Fsync, false, EIO},
    {"rename", Call::Rename, false, EIO},   {"linkat", Call::LinkAt, false, EIO},
};

class RewriteFaultTest : public ::testing::TestWithParam<bool> {};

// For every scenario and every call along its run: make exactly that call
// fail and check that the destination is as it was, that nothing is left
// beside it, and that the run ends with the run-time error report.
TEST_P(RewriteFaultTest, FailingAnyCallLeavesTheDestinationAsItWas) {
  const bool named_temp_files = GetParam();
  for (const Scenario& s : Scenarios()) {
    // A clean run first, to count the calls and to check the result.
    TempDir clean_dir;
    s.Prepare(clean_dir.path());
    const std::vector<std::string> names_before = ListDirectory(clean_dir.path());
    const mode_t mode_before = FileMode(clean_dir.File(s.destination));
    FailingSysCalls counting;
    if (named_temp_files) counting.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
    const Outcome clean = RunScenario(s, clean_dir, counting);
    ASSERT_EQ(clean.exit_code, 0) << s.name << ": " << clean.report;
    ASSERT_EQ(clean.destination, s.expected) << s.name;
    if (s.keeps_mode) {
      EXPECT_EQ(clean.mode, mode_before) << s.name;
    }
    const int clean_renames = clean.renames;

    for (const FaultKind& kind : FaultKinds) {
      const int calls = counting.Count(kind.call);
      for (int n = 1; n <= calls; ++n) {
        TempDir dir;
        s.Prepare(dir.path());
        const std::string before = ReadFile(dir.File(s.destination));
        FailingSysCalls sys;
        if (named_temp_files) sys.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
        if (kind.short_write) {
          sys.ShortenNthWrite(n, 0);
        } else {
          sys.FailNth(kind.call, n, kind.error_number);
        }
        const Outcome out = RunScenario(s, dir, sys);
        const std::string where = s.name + " " + kind.name + " #" + std::to_string(n);
        EXPECT_NE(out.exit_code, 0) << where;
        EXPECT_FALSE(out.report.empty()) << where;
        if (kind.short_write) {
          EXPECT_EQ(out.exit_code, 101) << where;
        }
        EXPECT_EQ(out.names, names_before) << where;
        if (s.keeps_mode) {
          EXPECT_EQ(out.mode, mode_before) << where;
        }
        // Only a failure after the rename (the flush of the directory) may
        // find the new content already in place, and then complete.
        if (kind.call == Call::Fsync && out.renames == clean_renames) {
          EXPECT_TRUE(out.destination == before || out.destination == s.expected) << where;
        } else {
          EXPECT_EQ(out.destination, before) << where;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RewriteTempFiles, RewriteFaultTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Named") : std::string("Unnamed");
                         });

}  // namespace
}  // namespace zobrix::testing
