// End-to-end: the real binary with its output going into a pipe.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <string>

#include "support/file_mode.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

// Runs the built binary through a shell, captures its output with popen, and checks the text a
// pipe receives and the mode of the directory a run creates. RunThroughPipe hands text and exit
// code back together in this struct, where -1 stands for no normal exit.
struct RunResult {
  std::string output;
  int exit_code = -1;
};

RunResult RunThroughPipe(const std::string& state_dir, const std::string& arguments,
                         const std::string& input = "") {
  // The single quotes keep state_dir and input one word apiece, so neither may hold a single
  // quote; arguments stays bare for the shell to split. An empty input gives the binary a stdin
  // that ends without a byte.
  const std::string command = "printf '%s' '" + input + "' | XDG_STATE_HOME='" + state_dir + "' '" +
                              ZOBRIX_BINARY + "' " + arguments + " 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buffer;
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) {
    result.output.append(buffer.data(), n);
  }
  const int status = pclose(pipe);
  // A pipeline's status is that of its last command, so this is the binary's code and not
  // printf's.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(PipeEndToEnd, HelpSystemPageAsText) {
  testing::TempDir dir;
  const RunResult result = RunThroughPipe(dir.File("state"), "?");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("\n Help: Using ZOBRIX's Help System\n\n"
                               "    I've tried to incorporate a decent help system into this "
                               "utility as\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find(" Example: ZOBRIX i ?\n"), std::string::npos);
  // No escape sequence or other control byte reaches a pipe.
  for (char c : result.output) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
}

TEST(PipeEndToEnd, WorkDriveIsCreatedPrivateByARunThatWritesAndByNoOther) {
  testing::TempDir dir;
  // The usage screen writes nothing: no work drive appears.
  RunThroughPipe(dir.File("state"), "");
  EXPECT_FALSE(testing::PathExists(dir.File("state/zobrix")));
  // A refusal has taken its turn on the file through a lock there: the
  // work drive is made, private, and the run leaves nothing in it.
  testing::WriteFile(dir.File("plain.gb"), std::string(40000, 'x'));
  RunThroughPipe(dir.File("state"), "r '" + dir.File("plain.gb") + "'");
  EXPECT_EQ(testing::FileMode(dir.File("state/zobrix")), 0700u);
  EXPECT_TRUE(testing::ListDirectory(dir.File("state/zobrix")).empty());
  // A run that builds a work file makes it, private.
  testing::WriteFile(dir.File("headered.gb"), std::string(33280, '\0'));
  ASSERT_EQ(RunThroughPipe(dir.File("state"), "r '" + dir.File("headered.gb") + "'").exit_code, 0);
  EXPECT_EQ(testing::FileMode(dir.File("state/zobrix")), 0700u);
}

}  // namespace
}  // namespace zobrix
