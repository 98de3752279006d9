// When the console window stays after the run: only where the program is
// its console's one process, started by a Windows process, with its page
// on that console.
#include "platform/windows/staying_window.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/case_names.h"

namespace zobrix::windows {
namespace {

struct StartCase {
  const char* name;
  ConsoleStart start;
  bool stays;
  friend void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }
};

class WindowShouldStayTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(WindowShouldStayTest, OnlyWithNoShellBehindTheRun) {
  EXPECT_EQ(WindowShouldStay(GetParam().start), GetParam().stays);
}

INSTANTIATE_TEST_SUITE_P(Starts, WindowShouldStayTest,
                         ::testing::Values(
                             // Explorer made the console for it and is not on it.
                             StartCase{"StartedByExplorer", {1, 4242, true}, true},
                             // cmd, PowerShell or a batch file's cmd share the console.
                             StartCase{"StartedFromAShell", {2, 4242, true}, false},
                             StartCase{"StartedFromABatchFileInAShell", {3, 4242, true}, false},
                             // Wine started it from a Unix shell, which stays in the terminal.
                             StartCase{"StartedByNoWindowsProcess", {1, 0, true}, false},
                             // The page went to a file or a pipe: nothing to read in the window.
                             StartCase{"OutputRedirected", {1, 4242, false}, false},
                             StartCase{"NoConsole", {0, 4242, false}, false}),
                         zobrix::testing::NameOfParam());

}  // namespace
}  // namespace zobrix::windows
