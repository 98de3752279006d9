// The text display on the output channel of a pipe: the page as text at
// the end, console text before takeover.
#include "platform/posix/output_channel.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/screen/text_display.h"
#include "support/page_writes.h"

namespace zobrix::posix {
namespace {

using zobrix::testing::PutText;

// The display of a pipe or a file, as the host builds it.
TextDisplay MakePipeDisplay(int fd, PageBeforeWait before_wait = PageBeforeWait::Hold) {
  return TextDisplay(
      [channel = OutputChannel(fd)](std::string_view bytes) mutable { channel.Send(bytes); },
      before_wait);
}

// Runs a pipe display on a pipe and returns what it wrote.
template <typename Run>
std::string CaptureOutput(Run run, PageBeforeWait before_wait = PageBeforeWait::Hold) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  {
    TextDisplay display = MakePipeDisplay(fds[1], before_wait);
    run(display);
  }
  close(fds[1]);
  std::string written;
  char buffer[8192];
  ssize_t count;
  while ((count = read(fds[0], buffer, sizeof buffer)) > 0) written.append(buffer, count);
  close(fds[0]);
  return written;
}

TEST(PipeDisplayTest, FinishWritesThePageWhenItWasTakenOver) {
  TextPage page;
  PutText(page, 1, 2, "ROM Title");
  const std::string written = CaptureOutput([&](TextDisplay& display) {
    display.WriteBeforeTakeover("Sort by ");
    display.WriteBeforeTakeover("\x10 T\n");
    display.TakeOver(page);
    display.Update(page, true);
    display.Finish(page, true);
    display.Finish(page, true);  // once only
  });
  EXPECT_EQ(written, "Sort by ► T\n\nROM Title\n");
}

// On a terminal that cannot place the cursor: the page before each wait
// (a forced update) when it changed, coalesced updates never, and at the
// end only a page not written last.
TEST(PipeDisplayTest, PageBeforeEachWaitIsWrittenWhenItChanged) {
  TextPage page;
  PutText(page, 1, 1, "Title: A");
  const std::string written = CaptureOutput(
      [&](TextDisplay& display) {
        display.TakeOver(page);
        display.Update(page, false);
        display.Update(page, true);
        display.Update(page, true);  // the same page again: nothing
        PutText(page, 1, 1, "Title: AB");
        display.Update(page, false);
        display.Update(page, true);
        display.Finish(page, true);  // as written last: nothing
      },
      PageBeforeWait::Write);
  EXPECT_EQ(written, "Title: A\nTitle: AB\n");
}

TEST(PipeDisplayTest, RunThatNeverTakesThePageOverWritesOnlyItsConsoleText) {
  TextPage page;
  PutText(page, 1, 1, "not shown");
  const std::string written = CaptureOutput([&](TextDisplay& display) {
    display.WriteBeforeTakeover("Usage text\n");
    display.Finish(page, false);
  });
  EXPECT_EQ(written, "Usage text\n");
}

TEST(PipeDisplayTest, ClosedPipeEndsOutputQuietly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  TextPage page;
  PutText(page, 1, 1, "lost");
  {
    TextDisplay display = MakePipeDisplay(fds[1]);
    display.WriteBeforeTakeover("lost too\n");
    display.Finish(page, true);
  }
  sigaction(SIGPIPE, &previous, nullptr);
  close(fds[1]);
}

}  // namespace
}  // namespace zobrix::posix
