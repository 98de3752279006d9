// End-to-end: the real binary started with standard input, output or
// error closed (<&-, >&-, 2>&-) reads no key from a file and writes into
// no file: the descriptor is the null device while the run waits, the
// image stays as it was, and the run's lock file (kept through a second
// link made while the run waits) holds nothing of the page or the report.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "rom_builder.h"
#include "support/program_run.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

struct ClosedCase {
  const char* name;
  int fd;
  mode_t rom_mode;
  const char* keys;  // typed once the run waits (none: the input is closed)
  int exit_code;
  friend void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }
};

// The name of the run's lock file once it exists, or the empty text.
std::string WaitForLockFile(const std::string& work_drive, RunningProgram& program) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline && !program.HasEnded()) {
    for (const std::string& name : ListDirectory(work_drive)) {
      if (name.find(".lock") != std::string::npos) return name;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {};
}

class ClosedDescriptorEndToEnd : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedDescriptorEndToEnd, TitleEditorReadsNoKeyFromAFileAndWritesIntoNone) {
  const ClosedCase& c = GetParam();
  TempDir dir, state;
  tools::RomRecipe recipe;
  recipe.title = "KEEP ME";
  const std::string image = tools::BuildRom(recipe);
  const std::string rom = dir.File("game.gb");
  WriteFile(rom, image);
  ::chmod(rom.c_str(), c.rom_mode);
  ProgramOptions options;
  options.arguments = {"e", rom};
  options.state_home = state.path();
  options.closed_descriptors = {c.fd};
  options.keep_input_open = c.keys != nullptr;
  RunningProgram program(options);
  std::string lock_copy;
  if (c.keys != nullptr) {
    const std::string lock = WaitForLockFile(state.File("zobrix"), program);
    ASSERT_FALSE(lock.empty()) << "the run took no lock";
    // The closed descriptor stands for the null device, and for no file.
    char target[256] = {};
    const std::string fd_link =
        "/proc/" + std::to_string(program.pid()) + "/fd/" + std::to_string(c.fd);
    ASSERT_GT(::readlink(fd_link.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/dev/null");
    lock_copy = state.File("lock-copy");
    ASSERT_EQ(::link(state.File("zobrix/" + lock).c_str(), lock_copy.c_str()), 0);
    program.SendKeys(c.keys, true);
  }
  const ProgramResult result = program.Wait();
  ASSERT_TRUE(result.exited) << "signal " << result.signal;
  EXPECT_EQ(result.exit_code, c.exit_code) << result.errors;
  EXPECT_TRUE(SameBytes(ReadFile(rom), image)) << "keys were read from a file";
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"game.gb"});
  if (!lock_copy.empty()) {
    const std::string locked = ReadFile(lock_copy);
    EXPECT_EQ(locked.find("ROM title"), std::string::npos) << "the page went into the lock file";
    EXPECT_EQ(locked.find("run-time error"), std::string::npos)
        << "the report went into the lock file";
  }
  if (c.fd != 1) {
    EXPECT_NE(result.output.find("Rename ROM title"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(E2e, ClosedDescriptorEndToEnd,
                         ::testing::Values(ClosedCase{"InputClosed", 0, 0644, nullptr, 0},
                                           ClosedCase{"OutputClosed", 1, 0644, "\x1b", 0},
                                           // A read-only image: the run ends with a report on
                                           // standard error.
                                           ClosedCase{"ErrorClosed", 2, 0444, "NEW\r", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zobrix::testing
