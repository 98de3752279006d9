// Every way a run can end leaves the terminal as it found it: the real
// binary on a pseudo-terminal, its modes compared before and after, and
// its output replayed to see the cursor shown and the colours reset.
// Output into a pipe that closes early ends quietly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "rom_builder.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"

namespace zobrix::testing {
namespace {

using namespace std::chrono_literals;

struct Files {
  TempDir dir;
  TempDir state;
  std::string rom;
  std::string read_only_rom;
  std::string big_rom;
  std::string roms;

  explicit Files(bool with_big_rom = false) {
    tools::RomSpec spec;
    spec.title = "TERMINAL";
    rom = dir.File("game.gb");
    WriteFile(rom, tools::BuildRom(spec));
    read_only_rom = dir.File("locked.gb");
    WriteFile(read_only_rom, tools::BuildRom(spec));
    ::chmod(read_only_rom.c_str(), 0444);
    big_rom = dir.File("big.gb");
    if (with_big_rom) {
      spec.size = 16u << 20;
      WriteFile(big_rom, tools::BuildRom(spec));
    }
    roms = dir.File("roms");
    ::mkdir(roms.c_str(), 0755);
    WriteFile(roms + "/one.gb", tools::BuildRom(tools::RomSpec{}));
  }
};

// One way of ending: the command, what the test waits for on the screen,
// and what it then does.
struct Ending {
  const char* name;
  std::function<std::vector<std::string>(const Files&)> arguments;
  const char* wait_for;  // nullptr: nothing, the run ends on its own
  std::function<void(TerminalProgram&)> act;
  int exit_code;
  bool exit_code_or_zero = false;  // the work may finish before the signal
};

void TypeKeys(TerminalProgram& program, const char* keys) {
  program.Type(keys);
}

const Ending Endings[] = {
    {"InformationScreen",
     [](const Files& f) {
       return std::vector<std::string>{"i", f.rom};
     },
     nullptr, nullptr, 0},
    {"FileNotFoundScreen",
     [](const Files& f) {
       return std::vector<std::string>{"i", f.dir.File("missing.gb")};
     },
     nullptr, nullptr, 0},
    {"HelpPage", [](const Files&) { return std::vector<std::string>{"?"}; }, nullptr, nullptr, 0},
    {"UsageScreen", [](const Files&) { return std::vector<std::string>{"xyzzy"}; }, nullptr,
     nullptr, 0},
    {"ListingAbortedAtThePrompt",
     [](const Files& f) {
       return std::vector<std::string>{"l", f.roms};
     },
     "Which sorting", [](TerminalProgram& p) { TypeKeys(p, "\x1b"); }, 0},
    {"TitleEditedAndWritten",
     [](const Files& f) {
       return std::vector<std::string>{"e", f.rom};
     },
     "Rename ROM title", [](TerminalProgram& p) { TypeKeys(p, "NEW\r"); }, 0},
    // A read-only input cannot be replaced: the run-time error report.
    {"RunTimeErrorReport",
     [](const Files& f) {
       return std::vector<std::string>{"e", f.read_only_rom};
     },
     "Rename ROM title", [](TerminalProgram& p) { TypeKeys(p, "\r"); }, 5},
    // Signals while the keyboard is in raw mode, waiting for a key.
    {"CtrlCTypedInTheTitleEditor",
     [](const Files& f) {
       return std::vector<std::string>{"e", f.rom};
     },
     "Rename ROM title", [](TerminalProgram& p) { TypeKeys(p, "AB\x03"); }, 130},
    {"SigtermInTheTitleEditor",
     [](const Files& f) {
       return std::vector<std::string>{"e", f.rom};
     },
     "Rename ROM title", [](TerminalProgram& p) { p.Signal(SIGTERM); }, 143},
    {"SighupAtTheListingPrompt",
     [](const Files& f) {
       return std::vector<std::string>{"l", f.roms};
     },
     "Which sorting", [](TerminalProgram& p) { p.Signal(SIGHUP); }, 129},
    // Signals while the page is drawn and a large image is copied.
    {"SigintWhileCopying",
     [](const Files& f) {
       return std::vector<std::string>{"a", f.big_rom};
     },
     "Adding Smart Card Header", [](TerminalProgram& p) { p.Signal(SIGINT); }, 130, true},
    {"SigtermWhileCopying",
     [](const Files& f) {
       return std::vector<std::string>{"a", f.big_rom};
     },
     "Adding Smart Card Header", [](TerminalProgram& p) { p.Signal(SIGTERM); }, 143, true},
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

class TerminalEndingTest : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalEndingTest, TerminalIsBackInItsModesWithCursorShownAndColoursReset) {
  const Ending& ending = GetParam();
  Files files(std::string_view(ending.name).find("Copying") != std::string_view::npos);
  ProgramOptions options;
  options.arguments = ending.arguments(files);
  options.state_home = files.state.path();
  options.environment = {"TERM=xterm-256color", "COLORTERM=truecolor"};
  const termios before = CookedTerminalModes();
  TerminalProgram program(options, before);
  ASSERT_TRUE(SameTerminalModes(program.ModesAtStart(), before));
  if (ending.wait_for != nullptr) {
    ASSERT_TRUE(program.WaitForOutput(ending.wait_for, 20s)) << program.output();
    ending.act(program);
  }
  const ProgramResult result = program.Wait();

  ASSERT_FALSE(result.timed_out) << result.output;
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  if (ending.exit_code_or_zero) {
    EXPECT_TRUE(result.exit_code == ending.exit_code || result.exit_code == 0) << result.exit_code;
  } else {
    EXPECT_EQ(result.exit_code, ending.exit_code);
  }
  EXPECT_TRUE(SameTerminalModes(program.Modes(), before)) << "terminal modes were not restored";

  TerminalScreen screen;
  screen.Feed(result.output);
  EXPECT_EQ(screen.problem(), "");
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_TRUE(screen.colours_reset());
  EXPECT_TRUE(screen.line_wrap());
}

INSTANTIATE_TEST_SUITE_P(ReliabilityTerminal, TerminalEndingTest, ::testing::ValuesIn(Endings),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param.name);
                         });

// A reader that stops after the first line must not turn into noise or a
// failure: the program ends quietly with exit code 0.
struct PipedCommand {
  const char* name;
  std::function<std::vector<std::string>(const Files&)> arguments;
  const char* keys;
};

const PipedCommand PipedCommands[] = {
    {"InformationScreen",
     [](const Files& f) {
       return std::vector<std::string>{"i", f.rom};
     },
     ""},
    {"HelpIndex", [](const Files&) { return std::vector<std::string>{"?"}; }, ""},
    {"Listing",
     [](const Files& f) {
       return std::vector<std::string>{"l", f.roms};
     },
     "T"},
    {"AddHeader",
     [](const Files& f) {
       return std::vector<std::string>{"a", f.rom};
     },
     ""},
};

void PrintTo(const PipedCommand& command, std::ostream* out) {
  *out << command.name;
}

class ClosedPipeTest : public ::testing::TestWithParam<std::tuple<PipedCommand, std::size_t>> {};

TEST_P(ClosedPipeTest, OutputIntoAClosedPipeEndsQuietly) {
  const auto& [command, read_limit] = GetParam();
  Files files;
  ProgramOptions options;
  options.arguments = command.arguments(files);
  options.state_home = files.state.path();
  options.working_directory = files.dir.path();
  options.keys = command.keys;
  options.output_read_limit = read_limit;
  const ProgramResult result = RunProgram(options);
  ASSERT_FALSE(result.timed_out);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.errors, "");
}

// The reader closes before the program writes anything (`| true`), or
// after the first byte (`| head -c 1`).
INSTANTIATE_TEST_SUITE_P(ReliabilityClosedPipe, ClosedPipeTest,
                         ::testing::Combine(::testing::ValuesIn(PipedCommands),
                                            ::testing::Values(std::size_t{0}, std::size_t{1})),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_ReaderTakes" +
                                  std::to_string(std::get<1>(info.param)) + "Bytes";
                         });

}  // namespace
}  // namespace zobrix::testing
