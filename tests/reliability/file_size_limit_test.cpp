// A file size limit (ulimit -f) below the image's size, with SIGXFSZ as a
// shell leaves it: the run is not killed by the signal but ends with the
// write error report, the input keeps its content and its mode, and the
// report names the work file's host file as well as its DOS name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <ostream>

#include <algorithm>
#include <string>

#include "support/program_run.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

struct LimitCase {
  const char* command;  // a case of RewriteCases
  mode_t input_mode;
  friend void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.command; }
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class FileSizeLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimitTest, WriteErrorInsteadOfTheSignalAndTheInputKeepsItsMode) {
  const std::vector<RewriteCase> cases = RewriteCases(1u << 20);
  const RewriteCase& c = *std::find_if(cases.begin(), cases.end(), [&](const RewriteCase& r) {
    return r.name == GetParam().command;
  });
  TempDir dir, state;
  c.Prepare(dir.path());
  const std::string input = dir.File(c.destination);
  ASSERT_EQ(::chmod(input.c_str(), GetParam().input_mode), 0);
  ProgramOptions options;
  options.arguments = c.ArgumentsIn(dir.path());
  options.state_home = state.path();
  options.keys = c.keys;
  options.file_size_limit = static_cast<long long>(c.OldContent().size() / 2);
  const ProgramResult result = RunProgram(options);

  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exit_code, 101) << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  EXPECT_EQ(result.errors.rfind("zobrix: run-time error 101", 0), 0u) << result.errors;
  // The work file by both names: the DOS one, then the host file on the
  // disk that is full.
  EXPECT_NE(
      result.errors.find("C:\\ZOBRIX\\xFF\\xFF.$$$ (" + state.path() + "/zobrix/ZOBRIX\\xFF\\xFF."),
      std::string::npos)
      << result.errors;
  EXPECT_TRUE(SameBytes(ReadFile(input), c.OldContent()));
  EXPECT_EQ(ModeOf(input), GetParam().input_mode);
}

// The remove and add commands on read-only images (their attributes are
// cleared while they work), the others on images of an unusual mode.
INSTANTIATE_TEST_SUITE_P(ReliabilityFileSizeLimit, FileSizeLimitTest,
                         ::testing::Values(LimitCase{"remove", 0444}, LimitCase{"add", 0444},
                                           LimitCase{"ips_patch", 0640},
                                           LimitCase{"checksum", 0640}, LimitCase{"rename", 0640}),
                         [](const auto& info) { return std::string(info.param.command); });

}  // namespace
}  // namespace zobrix::testing
