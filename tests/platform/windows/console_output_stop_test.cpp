// The console control handler runs on a thread of its own: it stops the
// display's output before it restores the console. A write in progress
// ends first, no later one starts, and every output of the displays waits
// for the stop to lift.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/terminal_restore.h"
#include "platform/screen/text_display.h"
#include "platform/windows/console_ctrl_guard.h"
#include "platform/windows/console_display.h"
#include "platform/windows/handle_output.h"
#include "support/handle_pipe.h"
#include "support/page_writes.h"

namespace zobrix::windows {
namespace {

using zobrix::testing::PutText;

// Waits for an event that another thread brings about; false only when it
// never came within half a minute (a hang, reported as such).
bool WaitUntil(const std::function<bool()>& happened) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!happened()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::Sleep(1);
  }
  return true;
}

// The restore bytes with the cursor left where it is.
const std::string RestoreBytes = TerminalRestoreBytes;

class ConsoleOutputStopTest : public ::testing::Test {
 protected:
  // The next test's writes go through again.
  void TearDown() override {
    InstallConsoleCtrlGuard(INVALID_HANDLE_VALUE);
    NoteConsoleLeaveRow(0);
  }
};

TEST_F(ConsoleOutputStopTest, StopWaitsForTheWriteInProgressAndNoWriteFollowsTheRestore) {
  testing::HandlePipe pipe;
  InstallConsoleCtrlGuard(pipe.write_end());
  NoteConsoleLeaveRow(0);
  const std::string first_half = "\x1b[92m\x1b[10;3HXY";
  const std::string second_half = "\xE2\x96\x91\xE2\x96\x91\x1b[10;5H";
  std::atomic<bool> first_half_written{false};
  // A page write held between its halves until the handler's thread waits
  // for it, or (were it not to wait) until the restore bytes are there.
  std::thread page([&] {
    const GuardedConsoleWrite guard;
    pipe.Write(first_half);
    first_half_written = true;
    WaitUntil(
        [&] { return CountWaitingAtConsoleOutput() == 1 || pipe.Available() > first_half.size(); });
    pipe.Write(second_half);
  });
  WaitUntil([&] { return first_half_written.load(); });
  std::thread handler([] {
    StopConsoleOutput();
    RestoreConsoleForEnding();
  });
  handler.join();
  page.join();
  ASSERT_EQ(pipe.ReadAvailable(), first_half + second_half + RestoreBytes);

  // A write after the restore waits and sends nothing.
  std::thread late([&] {
    const GuardedConsoleWrite guard;
    pipe.Write("\x1b[92mlate");
  });
  const bool late_waits =
      WaitUntil([&] { return CountWaitingAtConsoleOutput() == 1 || pipe.Available() > 0; });
  const DWORD after_restore = pipe.Available();
  InstallConsoleCtrlGuard(INVALID_HANDLE_VALUE);
  late.join();
  EXPECT_TRUE(late_waits) << "the late write neither waited nor wrote";
  EXPECT_EQ(after_restore, 0u) << "bytes after the restore";
}

// The two displays, each with what it has done before the stop and the
// output it then tries.
struct Displays {
  explicit Displays(HANDLE output)
      : console(
            std::make_unique<ConsoleDisplay>(INVALID_HANDLE_VALUE, output, ColourMode::TrueColour)),
        pipe(GuardedHandleWrites(output)) {
    PutText(page, 3, 2, "Licensee", 0x1E);
  }
  std::unique_ptr<ConsoleDisplay> console;
  TextDisplay pipe;
  TextPage page;
};

struct OutputCase {
  const char* name;
  std::function<void(Displays&)> before_stop;
  std::function<void(Displays&)> output;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.name;
}

void TakeOver(Displays& d) {
  d.console->TakeOver(d.page);
}

std::vector<OutputCase> OutputCases() {
  const auto nothing = [](Displays&) {};
  return {
      {"ConsoleTextBeforeTakeover", nothing,
       [](Displays& d) { d.console->WriteBeforeTakeover("Usage\n"); }},
      {"ConsoleTakeover", nothing, TakeOver},
      {"ConsoleUpdate", TakeOver,
       [](Displays& d) {
         PutText(d.page, 1, 5, "\xB0\xB0 title", 0x4F);
         d.console->Update(d.page, true);
       }},
      {"ConsoleFinish", TakeOver, [](Displays& d) { d.console->Finish(d.page, true); }},
      {"ConsoleLeaveForReport", TakeOver, [](Displays& d) { d.console->LeaveForReport(d.page); }},
      {"ConsoleEndWithoutFinish", TakeOver, [](Displays& d) { d.console.reset(); }},
      {"PipeTextBeforeTakeover", nothing,
       [](Displays& d) { d.pipe.WriteBeforeTakeover("Usage\n"); }},
      {"PipePageAtTheEnd", nothing, [](Displays& d) { d.pipe.Finish(d.page, true); }},
  };
}

class DisplayOutputStopTest : public ConsoleOutputStopTest,
                              public ::testing::WithParamInterface<OutputCase> {};

TEST_P(DisplayOutputStopTest, WaitsWhileTheOutputIsStoppedAndWritesOnceItGoesOn) {
  testing::HandlePipe pipe;
  Displays displays(pipe.write_end());
  GetParam().before_stop(displays);
  pipe.ReadAvailable();
  StopConsoleOutput();
  std::thread output([&] { GetParam().output(displays); });
  const bool waits =
      WaitUntil([&] { return CountWaitingAtConsoleOutput() == 1 || pipe.Available() > 0; });
  const DWORD while_stopped = pipe.Available();
  InstallConsoleCtrlGuard(INVALID_HANDLE_VALUE);
  output.join();
  EXPECT_TRUE(waits) << "the output neither waited nor wrote";
  EXPECT_EQ(while_stopped, 0u) << "bytes while the output was stopped";
  EXPECT_GT(pipe.Available(), 0u) << "nothing written once the output went on";
}

INSTANTIATE_TEST_SUITE_P(Outputs, DisplayOutputStopTest, ::testing::ValuesIn(OutputCases()),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zobrix::windows
