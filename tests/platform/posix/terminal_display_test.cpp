// The terminal display on a pipe: what it writes, and a reader that went away.
#include "platform/posix/terminal_display.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/model_terminal.h"

namespace zobrix::posix {
namespace {

using testing::BusyPage;
using testing::ExpectNoFaults;
using testing::ExpectShowsPage;
using testing::ModelTerminal;
using testing::PutText;

// The display on a pipe instead of a terminal: the size falls back to
// 80x25, and a reader that went away ends the output quietly.
TEST(TerminalDisplayTest, ClosedOutputEndsDrawingQuietly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  {
    TerminalDisplay display(fds[1], ColourMode::Ansi16);
    TextPage page = BusyPage();
    display.WriteBeforeTakeover("before\n");
    display.TakeOver(page);
    display.Update(page, true);
    display.Finish(page, true);
  }
  sigaction(SIGPIPE, &previous, nullptr);
  close(fds[1]);
}

TEST(TerminalDisplayTest, DisplayWritesConsoleTextThenTheTakeover) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TextPage page;
  PutText(page, 1, 1, "Hi", 0x07);
  {
    TerminalDisplay display(fds[1], ColourMode::Ansi16);
    display.WriteBeforeTakeover("Sort \x01\n");
    display.TakeOver(page);
    display.Finish(page, true);
    display.Finish(page, true);  // a second call adds nothing
  }
  close(fds[1]);
  std::string written;
  char buffer[4096];
  ssize_t count;
  while ((count = read(fds[0], buffer, sizeof buffer)) > 0) written.append(buffer, count);
  close(fds[0]);
  ASSERT_EQ(written.rfind("Sort ☺\n", 0), 0u) << written;
  ModelTerminal terminal(80, 25);
  terminal.Play(written.substr(std::strlen("Sort ☺\n")));
  ExpectNoFaults(terminal);
  ExpectShowsPage(terminal, page, 80, 25);
  EXPECT_TRUE(terminal.colours_reset());
  EXPECT_EQ(terminal.clears(), 1);
}

}  // namespace
}  // namespace zobrix::posix
