// Every way a run can end leaves the terminal as it found it: the real
// binary on a pseudo-terminal, its modes compared before and after, and
// its output replayed to see the cursor shown and the colours reset.
// Output into a pipe that closes early ends quietly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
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
    tools::RomRecipe recipe;
    recipe.title = "TERMINAL";
    rom = dir.File("game.gb");
    WriteFile(rom, tools::BuildRom(recipe));
    read_only_rom = dir.File("locked.gb");
    WriteFile(read_only_rom, tools::BuildRom(recipe));
    ::chmod(read_only_rom.c_str(), 0444);
    big_rom = dir.File("big.gb");
    if (with_big_rom) {
      // Large enough that the copy is still running when its meter shows:
      // a fast disk copies 16 MiB before the display's next redraw.
      recipe.size = 64u << 20;
      WriteFile(big_rom, tools::BuildRom(recipe));
    }
    roms = dir.File("roms");
    ::mkdir(roms.c_str(), 0755);
    WriteFile(roms + "/one.gb", tools::BuildRom(tools::RomRecipe{}));
  }
};

// How a run ends: an exit code, or death by a signal (as BySignal gives it).
constexpr int BySignal(int signal_number) {
  return -signal_number;
}

// One way of ending: the command, what the test waits for on the screen,
// and what it then does.
struct Ending {
  const char* name;
  std::function<std::vector<std::string>(const Files&)> arguments;
  const char* wait_for;  // nullptr: nothing, the run ends on its own
  std::function<void(TerminalProgram&)> act;
  int ends;                        // exit code, or BySignal(...)
  bool or_exit_zero = false;       // the work may finish before the signal
  bool leaves_below_page = false;  // the run did not place the cursor itself
  std::optional<long long> file_size_limit = std::nullopt;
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
     "Rename ROM title", [](TerminalProgram& p) { TypeKeys(p, "\r"); }, 5, false, true},
    // A write beyond a file size limit while the meter stands: error 101.
    {"RunTimeErrorOverTheMeter",
     [](const Files& f) {
       return std::vector<std::string>{"a", f.big_rom};
     },
     nullptr, nullptr, 101, false, true, 300000},
    // Signals while the keyboard is in raw mode, waiting for a key.
    {"CtrlCTypedInTheTitleEditor",
     [](const Files& f) {
       return std::vector<std::string>{"e", f.rom};
     },
     "Rename ROM title", [](TerminalProgram& p) { TypeKeys(p, "AB\x03"); }, BySignal(SIGINT), false,
     true},
    {"CtrlBackslashTypedInTheTitleEditor",
     [](const Files& f) {
       return std::vector<std::string>{"e", f.rom};
     },
     "Rename ROM title", [](TerminalProgram& p) { TypeKeys(p, "AB\x1c"); }, BySignal(SIGQUIT),
     false, true},
    {"SigtermInTheTitleEditor",
     [](const Files& f) {
       return std::vector<std::string>{"e", f.rom};
     },
     "Rename ROM title", [](TerminalProgram& p) { p.Signal(SIGTERM); }, BySignal(SIGTERM), false,
     true},
    {"SighupAtTheListingPrompt",
     [](const Files& f) {
       return std::vector<std::string>{"l", f.roms};
     },
     "Which sorting", [](TerminalProgram& p) { p.Signal(SIGHUP); }, BySignal(SIGHUP), false, true},
    // Signals while the page is drawn and a large image is copied.
    {"SigintWhileCopying",
     [](const Files& f) {
       return std::vector<std::string>{"a", f.big_rom};
     },
     "Adding Smart Card Header", [](TerminalProgram& p) { p.Signal(SIGINT); }, BySignal(SIGINT),
     true},
    {"SigtermWhileCopying",
     [](const Files& f) {
       return std::vector<std::string>{"a", f.big_rom};
     },
     "Adding Smart Card Header", [](TerminalProgram& p) { p.Signal(SIGTERM); }, BySignal(SIGTERM),
     true},
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

class TerminalEndingTest : public ::testing::TestWithParam<Ending> {};

// The row's glyphs with trailing blanks removed.
std::string RowText(const TerminalScreen& screen, int row, int columns = 80) {
  std::string text;
  for (int column = 1; column <= columns; ++column) text += screen.Glyph(column, row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A signal or a run-time error leaves the cursor (and the report) at the
// start of the line below the page's last non-blank row.
void ExpectLeftBelowThePage(const std::string& output) {
  const std::size_t report = output.find("zobrix: run-time error");
  TerminalScreen page;
  page.Feed(output.substr(0, report));
  int last_row = 0;
  for (int row = 1; row <= 25; ++row) {
    if (!RowText(page, row).empty()) last_row = row;
  }
  ASSERT_GT(last_row, 0);
  EXPECT_EQ(page.cursor_column(), 1);
  EXPECT_EQ(page.cursor_row(), last_row + 1) << "the page ends on row " << last_row;
  EXPECT_TRUE(page.cursor_visible());
  EXPECT_TRUE(page.colours_reset());
  if (report == std::string::npos) return;
  TerminalScreen whole;
  whole.Feed(output);
  EXPECT_EQ(RowText(whole, last_row + 1).rfind("zobrix: run-time error", 0), 0u)
      << "the report stands on a line of its own";
  EXPECT_EQ(RowText(whole, last_row), RowText(page, last_row));
}

bool HoldsAWorkFile(const std::string& work_drive) {
  for (const std::string& name : ListDirectory(work_drive)) {
    if (name.find(".$$$") != std::string::npos) return true;
  }
  return false;
}

TEST_P(TerminalEndingTest, TerminalIsBackInItsModesWithCursorShownAndColoursReset) {
  const Ending& ending = GetParam();
  Files files(std::string_view(ending.name).find("Copying") != std::string_view::npos ||
              std::string_view(ending.name).find("Meter") != std::string_view::npos);
  ProgramOptions options;
  options.arguments = ending.arguments(files);
  options.state_home = files.state.path();
  options.environment = {"TERM=xterm-256color", "COLORTERM=truecolor"};
  options.file_size_limit = ending.file_size_limit;
  const termios before = CookedTerminalModes();
  TerminalProgram program(options, before);
  ASSERT_TRUE(SameTerminalModes(program.ModesAtStart(), before));
  if (ending.wait_for != nullptr) {
    const bool seen = program.WaitForOutput(ending.wait_for, 20s);
    // A run that may end before the signal comes can also have finished
    // before its working screen was drawn at all.
    ASSERT_TRUE(seen || ending.or_exit_zero) << program.output();
    if (seen) ending.act(program);
  }
  const ProgramResult result = program.Wait();

  ASSERT_FALSE(result.timed_out) << result.output;
  const bool finished_first = ending.or_exit_zero && result.exited && result.exit_code == 0;
  if (ending.ends < 0 && !finished_first) {
    ASSERT_FALSE(result.exited) << "exit code " << result.exit_code;
    EXPECT_EQ(result.signal, -ending.ends);
    EXPECT_FALSE(HoldsAWorkFile(files.state.File("zobrix"))) << "the work file was left";
  } else if (!finished_first) {
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.exit_code, ending.ends);
  }
  EXPECT_TRUE(SameTerminalModes(program.Modes(), before)) << "terminal modes were not restored";

  TerminalScreen screen;
  screen.Feed(result.output);
  EXPECT_EQ(screen.problem(), "");
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_TRUE(screen.colours_reset());
  EXPECT_TRUE(screen.line_wrap());
  if (ending.leaves_below_page) ExpectLeftBelowThePage(result.output);
}

INSTANTIATE_TEST_SUITE_P(ReliabilityTerminal, TerminalEndingTest, ::testing::ValuesIn(Endings),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param.name);
                         });

// A terminal that cannot place the cursor gets what a pipe gets: the page
// as text at the end, without a single escape sequence.
TEST(TerminalOutputTest, TerminalThatCannotPlaceTheCursorGetsThePageAsText) {
  for (const char* term : {"TERM=dumb", "TERM=", "TERM"}) {
    Files files;
    ProgramOptions options;
    options.arguments = {"i", files.rom};
    options.state_home = files.state.path();
    options.environment = {term};
    TerminalProgram program(options, CookedTerminalModes());
    const ProgramResult result = program.Wait();
    ASSERT_TRUE(result.exited) << term;
    EXPECT_EQ(result.exit_code, 0) << term;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << term << ": " << result.output;
    EXPECT_NE(result.output.find("TERMINAL"), std::string::npos) << term;
  }
}

// Someone at a terminal that cannot place the cursor sees the page before
// each wait for a key: the editor's field and the listing's prompt stand
// there before the first key is typed, and the page as it ends comes last.
TEST(TerminalOutputTest, TerminalThatCannotPlaceTheCursorShowsThePageBeforeEachWait) {
  struct Wait {
    std::vector<std::string> arguments;
    const char* shown_before_keys;
    const char* shown_at_the_end;
  };
  Files files;
  const Wait waits[] = {
      {{"e", files.rom}, "TERMINAL", "Renaming process aborted"},
      {{"l", files.roms}, "Which sorting method (F)ile/(T)itle/(L)icensee/(M)Bit:", "Aborting"},
  };
  for (const Wait& wait : waits) {
    ProgramOptions options;
    options.arguments = wait.arguments;
    options.state_home = files.state.path();
    options.environment = {"TERM=dumb"};
    TerminalProgram program(options, CookedTerminalModes());
    ASSERT_TRUE(program.WaitForOutput(wait.shown_before_keys, 60s))
        << wait.arguments[0] << ": nothing shown before the wait: " << program.output();
    program.Type("\x1b");
    const ProgramResult result = program.Wait();
    ASSERT_TRUE(result.exited) << wait.arguments[0];
    EXPECT_EQ(result.exit_code, 0) << wait.arguments[0];
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << result.output;
    const std::size_t first_page = result.output.find(wait.shown_before_keys);
    EXPECT_NE(result.output.find(wait.shown_at_the_end, first_page), std::string::npos)
        << wait.arguments[0] << ": " << result.output;
  }
}

// A terminal smaller than the page: one line below the page says so, on
// standard error; a terminal of the page's size hears nothing of it.
TEST(TerminalOutputTest, TerminalSmallerThanThePageIsToldItsSize) {
  struct Size {
    int columns;
    int rows;
    const char* note;
  };
  const Size sizes[] = {
      {60, 15, "zobrix: the page needs 80x25; this terminal is 60x15\r\n"},
      {80, 24, "zobrix: the page needs 80x25; this terminal is 80x24\r\n"},
      {79, 25, "zobrix: the page needs 80x25; this terminal is 79x25\r\n"},
      {80, 25, nullptr},
      {120, 40, nullptr},
  };
  Files files;
  for (const Size& size : sizes) {
    ProgramOptions options;
    options.arguments = {"i", files.rom};
    options.state_home = files.state.path();
    options.environment = {"TERM=xterm-256color"};
    TerminalProgram program(options, CookedTerminalModes(), size.columns, size.rows);
    const ProgramResult result = program.Wait();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 0);
    const std::string where = std::to_string(size.columns) + "x" + std::to_string(size.rows);
    if (size.note == nullptr) {
      EXPECT_EQ(result.output.find("the page needs"), std::string::npos) << where;
      continue;
    }
    // The line stands alone at the very end, below the page's last row.
    ASSERT_GE(result.output.size(), std::string(size.note).size()) << where;
    EXPECT_EQ(result.output.substr(result.output.size() - std::string(size.note).size()), size.note)
        << where;
    TerminalScreen screen(size.columns, size.rows);
    screen.Feed(result.output);
    EXPECT_EQ(screen.problem(), "") << where;
  }
}

// A terminal shorter than the page: the run ends with a line feed at the
// bottom, so that the shell's prompt overwrites no row shown; the line that
// names the size comes below the last row shown.
TEST(TerminalOutputTest, ShortTerminalEndsWithALineFeedAtTheBottom) {
  Files files;
  ProgramOptions options;
  options.arguments = {"i", files.rom};
  options.state_home = files.state.path();
  options.environment = {"TERM=xterm-256color"};
  TerminalProgram program(options, CookedTerminalModes(), 60, 20);
  const ProgramResult result = program.Wait();
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  TerminalScreen screen(60, 20);
  screen.Feed(result.output);
  EXPECT_EQ(screen.problem(), "");
  EXPECT_EQ(screen.scrolls(), 2);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 20);
  EXPECT_EQ(RowText(screen, 20, 60), "") << "the prompt's row holds part of the page";
  EXPECT_EQ(RowText(screen, 19, 60), "zobrix: the page needs 80x25; this terminal is 60x20");
  EXPECT_NE(RowText(screen, 18, 60).find("Checksum"), std::string::npos)
      << "the last row shown is not whole";
}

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
