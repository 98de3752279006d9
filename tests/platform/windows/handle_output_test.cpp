// Display output to a handle: every byte arrives; a reader that is gone
// ends the writing quietly.
#include "platform/windows/handle_output.h"

#include <gtest/gtest.h>

#include <string>

#include "support/handle_pipe.h"

namespace zobrix::windows {
namespace {

// Sends text through HandleOutput into an anonymous pipe and compares what comes out, then checks
// that broken() turns true once the pipe's reader is closed or when the handle is invalid. ReadAll
// closes the write end, so it has to come after the last Send.
TEST(HandleOutputTest, EveryByteArrivesInOrder) {
  testing::HandlePipe pipe;
  HandleOutput output(pipe.write_end());
  std::string large;
  for (int i = 0; i < 200000; ++i) large.push_back(static_cast<char>(i * 7));
  output.Send("first ");
  // The explicit length 5 keeps the leading zero byte, at which a plain C string would end.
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
  output.Send("lost too");
  EXPECT_TRUE(output.broken());
}

TEST(HandleOutputTest, MissingHandleWritesNothing) {
  HandleOutput output(INVALID_HANDLE_VALUE);
  output.Send("nowhere");
  EXPECT_TRUE(output.broken());
}

}  // namespace
}  // namespace zobrix::windows
