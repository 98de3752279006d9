// A run ended by a signal while it waits for a key takes all its files in
// the work drive with it: the work file and the run's lock. The real
// binary at the title editor, on a terminal and on a pipe, with a work
// drive of the test's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "rom_builder.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

using namespace std::chrono_literals;

struct SignalCase {
  const char* name;
  int signal_number;
  bool on_a_terminal;
};

const SignalCase SignalCases[] = {
    {"SigintOnATerminal", SIGINT, true}, {"SigtermOnATerminal", SIGTERM, true},
    {"SighupOnATerminal", SIGHUP, true}, {"SigquitOnATerminal", SIGQUIT, true},
    {"SigintOnAPipe", SIGINT, false},    {"SigtermOnAPipe", SIGTERM, false},
    {"SighupOnAPipe", SIGHUP, false},    {"SigquitOnAPipe", SIGQUIT, false},
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

bool HoldsNameWith(const std::string& directory, const std::string& part) {
  for (const std::string& name : ListDirectory(directory)) {
    if (name.find(part) != std::string::npos) return true;
  }
  return false;
}

// Waits until the run has made its work file and its lock: the editor
// waits for a key behind both. False when the time limit passes first.
bool WaitForRunFiles(const std::string& work_drive) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!(HoldsNameWith(work_drive, ".lock") && HoldsNameWith(work_drive, ".$$$"))) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class SignalCleanUpTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalCleanUpTest, SignalAtAKeyWaitLeavesNothingInTheWorkDrive) {
  const SignalCase& c = GetParam();
  TempDir dir, state;
  const std::string rom = dir.File("game.gb");
  const std::string image = tools::BuildRom(tools::RomRecipe{});
  WriteFile(rom, image);
  const std::string work_drive = state.File("zobrix");
  ProgramOptions options;
  options.arguments = {"e", rom};
  options.state_home = state.path();
  options.keep_input_open = true;
  ProgramResult result;
  if (c.on_a_terminal) {
    options.environment = {"TERM=xterm-256color"};
    TerminalProgram program(options, CookedTerminalModes());
    ASSERT_TRUE(program.WaitForOutput("Rename ROM title", 20s)) << program.output();
    ASSERT_TRUE(WaitForRunFiles(work_drive)) << program.output();
    program.Signal(c.signal_number);
    result = program.Wait();
  } else {
    RunningProgram program(options);
    ASSERT_TRUE(WaitForRunFiles(work_drive));
    program.Signal(c.signal_number);
    result = program.Wait();
  }
  ASSERT_FALSE(result.timed_out);
  EXPECT_FALSE(result.exited) << "exit code " << result.exit_code;
  EXPECT_EQ(result.signal, c.signal_number);
  EXPECT_EQ(ListDirectory(work_drive), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(rom), image);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"game.gb"});
}

INSTANTIATE_TEST_SUITE_P(ReliabilitySignals, SignalCleanUpTest, ::testing::ValuesIn(SignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zobrix::testing
