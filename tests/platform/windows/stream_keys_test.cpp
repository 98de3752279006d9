// Keys from a pipe on standard input: bytes as DOS keys, sequences decoded,
// Esc for every wait once the input has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/windows/console_keyboard.h"
#include "support/handle_pipe.h"

namespace zobrix::windows {
namespace {

TEST(WindowsStreamKeysTest, BytesStandForThemselvesThenEscForEveryWait) {
  testing::HandlePipe pipe;
  // Eleven bytes make seven keys: four single bytes, three bytes each for Up and F1, then 'z'. The
  // two Esc keys expected last are not in the input; they come from its end.
  pipe.Write(std::string_view("T\x08\x7F\r\x1b[A\x1bOPz", 11));
  pipe.CloseWriteEnd();
  WindowsStreamKeys source(pipe.read_end());
  const std::vector<Key> expected = {
      CharKey('T'),         CharKey(keys::Backspace), CharKey(keys::CtrlBackspace),
      CharKey(keys::Enter), ExtendedKey(scan::Up),    ExtendedKey(scan::F1),
      CharKey('z'),         CharKey(keys::Escape),    CharKey(keys::Escape)};
  for (const Key& key : expected) EXPECT_EQ(source.WaitForKey(), key);
}

TEST(WindowsStreamKeysTest, LoneEscOnAnOpenPipeArrivesAfterTheTimeout) {
  testing::HandlePipe pipe;
  // Esc may be the start of a sequence. With the write end open, no end of input settles the
  // question, so only the timeout can make it a key of its own.
  pipe.Write("\x1b");
  WindowsStreamKeys source(pipe.read_end());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(source.WaitForKey(), CharKey(keys::Escape));
  // Not a timing test: it returns at all, while the pipe stays open.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // A byte that comes after the timeout is a key by itself and is not joined to the Esc already
  // given.
  pipe.Write("q");
  EXPECT_EQ(source.WaitForKey(), CharKey('q'));
}

TEST(WindowsStreamKeysTest, InputCutInsideASequenceEndsWithoutHanging) {
  testing::HandlePipe pipe;
  pipe.Write("\x1b[");
  pipe.CloseWriteEnd();
  WindowsStreamKeys source(pipe.read_end());
  // The unfinished sequence gives one unknown key instead of waiting for its last byte; only then
  // does the ended input give Esc.
  EXPECT_EQ(source.WaitForKey(), ExtendedKey(scan::Unknown));
  EXPECT_EQ(source.WaitForKey(), CharKey(keys::Escape));
}

TEST(WindowsStreamKeysTest, EveryWaitRunsTheGivenStepFirst) {
  testing::HandlePipe pipe;
  pipe.Write("ab");
  pipe.CloseWriteEnd();
  int waits = 0;
  WindowsStreamKeys source(pipe.read_end(), [&] { ++waits; });
  EXPECT_EQ(source.WaitForKey(), CharKey('a'));
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(source.WaitForKey(), CharKey('b'));
  // Both bytes came with the first read, so the step runs before a read from the pipe and not for
  // a key already held.
  EXPECT_EQ(waits, 1) << "the second key was read already";
}

TEST(ConsoleKeyboardTest, MissingInputGivesEscForEveryWait) {
  // The type is spelled out because a bare nullptr beside a HANDLE would leave the list without a
  // common type.
  for (const HANDLE missing : {INVALID_HANDLE_VALUE, HANDLE{nullptr}}) {
    ConsoleKeyboard source(missing);
    EXPECT_EQ(source.WaitForKey(), CharKey(keys::Escape));
    EXPECT_EQ(source.WaitForKey(), CharKey(keys::Escape));
  }
}

}  // namespace
}  // namespace zobrix::windows
