// The console display sends the renderer's bytes, the same as a terminal
// gets on Linux; here on a pipe, whose size is the page's own.
#include "platform/windows/console_display.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/console_ctrl_guard.h"
#include "support/handle_pipe.h"
#include "support/page_writes.h"

namespace zobrix::windows {
namespace {

using zobrix::testing::PutText;

TEST(ConsoleDisplayTest, SendsTheRenderersBytesForTakeoverUpdatesAndFinish) {
  TextPage page;
  PutText(page, 3, 2, "Licensee", 0x1E);
  testing::HandlePipe pipe;
  // A renderer of its own gives the bytes that a Linux terminal gets.
  TerminalRenderer reference(ColourMode::TrueColour, TerminalSize{});
  std::string expected = "Usage\n";
  {
    ConsoleDisplay display(INVALID_HANDLE_VALUE, pipe.write_end(), ColourMode::TrueColour);
    display.WriteBeforeTakeover("Usage\n");
    display.TakeOver(page);
    expected += reference.RenderTakeover(page);
    PutText(page, 1, 5, "\xB0\xB0 title", 0x4F);
    display.Update(page, true);
    expected += reference.RenderUpdate(page);
    page.MoveCursor(4, 7);
    display.Finish(page, true);
    expected += reference.RenderFinish(page);
    display.Finish(page, true);  // once only
  }
  EXPECT_EQ(pipe.ReadAll(), expected);
}

TEST(ConsoleDisplayTest, UnforcedUpdatesRightAfterADrawWaitForTheNext) {
  TextPage page;
  testing::HandlePipe pipe;
  TerminalRenderer reference(ColourMode::Ansi16, TerminalSize{});
  std::string expected;
  {
    ConsoleDisplay display(INVALID_HANDLE_VALUE, pipe.write_end(), ColourMode::Ansi16);
    display.TakeOver(page);
    expected += reference.RenderTakeover(page);
    // Far less than a sixtieth of a second after the takeover: not drawn.
    for (int i = 0; i < 50; ++i) {
      PutText(page, 1, 1, std::to_string(i));
      display.Update(page, false);
    }
    // Forced (before a key wait): drawn at once.
    display.Update(page, true);
    expected += reference.RenderUpdate(page);
  }
  std::string written = pipe.ReadAll();
  // The display's end without a finish: colours reset and cursor shown.
  expected += TerminalRestoreBytes;
  EXPECT_EQ(written, expected);
}

TEST(ConsoleDisplayTest, ReportLineGoesBelowTheLastShownRowWithTheCursorShown) {
  TextPage page;
  PutText(page, 1, 9, "frame");
  page.MoveCursor(1, 1);
  testing::HandlePipe pipe;
  TerminalRenderer reference(ColourMode::TrueColour, TerminalSize{});
  std::string expected;
  {
    ConsoleDisplay display(INVALID_HANDLE_VALUE, pipe.write_end(), ColourMode::TrueColour);
    display.TakeOver(page);
    expected += reference.RenderTakeover(page);
    display.Finish(page, true);
    expected += reference.RenderFinish(page);
    display.LeaveForReport(page);
    expected += reference.RenderLeaveForReport(page);
  }
  const std::string written = pipe.ReadAll();
  EXPECT_EQ(written, expected);
  EXPECT_NE(written.rfind("\x1b[9H\r\n"), std::string::npos) << "not below row 9";
}

TEST(ConsoleDisplayTest, RunThatNeverTakesThePageOverWritesOnlyItsConsoleText) {
  TextPage page;
  PutText(page, 1, 1, "not shown");
  testing::HandlePipe pipe;
  {
    ConsoleDisplay display(INVALID_HANDLE_VALUE, pipe.write_end(), ColourMode::TrueColour);
    display.WriteBeforeTakeover("text \x01\n");
    display.Finish(page, false);
  }
  EXPECT_EQ(pipe.ReadAll(), "text \u263A\n");
}

TEST(ConsoleDisplayTest, ClosedOutputEndsDrawingQuietly) {
  TextPage page;
  PutText(page, 1, 1, "lost");
  testing::HandlePipe pipe;
  pipe.CloseReadEnd();
  ConsoleDisplay display(INVALID_HANDLE_VALUE, pipe.write_end(), ColourMode::TrueColour);
  display.TakeOver(page);
  display.Update(page, true);
  display.Finish(page, true);
  SUCCEED() << "no crash, no exception";
}

}  // namespace
}  // namespace zobrix::windows
