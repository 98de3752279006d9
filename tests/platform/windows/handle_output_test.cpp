// Display output to a handle: every byte arrives; a reader that is gone
// ends the writing quietly. The display for a pipe or a file on the
// guarded writes: the page as trimmed text with LF line ends, console text
// before the takeover as it comes.
#include "platform/windows/handle_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/screen/text_display.h"
#include "support/handle_pipe.h"
#include "support/page_writes.h"

namespace zobrix::windows {
namespace {

using zobrix::testing::PutText;

TEST(HandleOutputTest, EveryByteArrivesInOrder) {
  testing::HandlePipe pipe;
  HandleOutput output(pipe.write_end());
  std::string large;
  // Seven is odd, so i * 7 cut to a byte runs through all 256 values before it repeats. Zero,
  // control bytes and bytes over 0x7F all occur, and a lost or doubled byte shifts the pattern and
  // fails the comparison.
  for (int i = 0; i < 200000; ++i) large.push_back(static_cast<char>(i * 7));
  output.Send("first ");
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end: 1 + 4 = 5 bytes.
  output.Send(std::string_view("\0\x1b[0m", 5));
  output.Send(large);
  EXPECT_FALSE(output.broken());
  EXPECT_EQ(pipe.ReadAll(), std::string("first \0\x1b[0m", 11) + large);
}

TEST(HandleOutputTest, PipeWithoutReaderEndsAllWritingQuietly) {
  testing::HandlePipe pipe;
  pipe.CloseReadEnd();
  HandleOutput output(pipe.write_end());
  output.Send("lost");
  EXPECT_TRUE(output.broken());
  // A second send after the failure must neither throw nor clear the broken state.
  output.Send("lost too");
  EXPECT_TRUE(output.broken());
}

TEST(HandleOutputTest, MissingHandleWritesNothing) {
  HandleOutput output(INVALID_HANDLE_VALUE);
  output.Send("nowhere");
  EXPECT_TRUE(output.broken());
}

// Runs the given steps on a display over a pipe and returns the bytes that came out. The inner
// block destroys the display before the pipe is read, so anything written as late as its
// destructor is in the result.
std::string CaptureOutput(const std::function<void(TextDisplay&)>& run) {
  testing::HandlePipe pipe;
  {
    TextDisplay display(GuardedHandleWrites(pipe.write_end()));
    run(display);
  }
  return pipe.ReadAll();
}

TEST(WindowsPipeDisplayTest, FinishWritesThePageAsTextWithLineFeeds) {
  TextPage page;
  PutText(page, 1, 2, "ROM Title  ", 0x1E);
  PutText(page, 1, 4, "\xC9\xCD\xBB");
  PutText(page, 1, 5, std::string("A\x01\x1B\x0A\x0D\x00Z", 7));
  const std::string written = CaptureOutput([&](TextDisplay& display) {
    display.WriteBeforeTakeover("Sort by ");
    display.WriteBeforeTakeover("\x10 T\n");
    display.TakeOver(page);
    display.Update(page, true);
    display.Finish(page, true);
    display.Finish(page, true);  // once only
  });
  EXPECT_EQ(written,
            "Sort by \u25BA T\n\nROM Title\n\n\u2554\u2550\u2557\nA\u263A\u2190\u25D9\u266A Z\n");
  EXPECT_EQ(written.find('\r'), std::string::npos);
}

TEST(WindowsPipeDisplayTest, RunThatNeverTakesThePageOverWritesOnlyItsConsoleText) {
  TextPage page;
  PutText(page, 1, 1, "not shown");
  const std::string written = CaptureOutput([&](TextDisplay& display) {
    display.WriteBeforeTakeover("Usage text\n");
    display.Finish(page, false);
  });
  EXPECT_EQ(written, "Usage text\n");
}

TEST(WindowsPipeDisplayTest, ClosedPipeEndsOutputQuietly) {
  testing::HandlePipe pipe;
  pipe.CloseReadEnd();
  TextPage page;
  PutText(page, 1, 1, "lost");
  TextDisplay display(GuardedHandleWrites(pipe.write_end()));
  display.WriteBeforeTakeover("lost too\n");
  display.Finish(page, true);
  // Reaching this line is the check, since an exception from the display would fail the test
  // before it.
  SUCCEED() << "no crash, no exception";
}

}  // namespace
}  // namespace zobrix::windows
