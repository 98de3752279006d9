// The real program and the files it keeps for itself on the work drive: a
// name of theirs given as an output is refused with its report, a run that
// ends with a write error leaves none of its own files, and a run that
// writes clears what a killed run left even when it fails itself.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

bool IsWorkFileName(const std::string& name) {
  return name.starts_with("ZOBRIX\xFF\xFF.") && name.ends_with(".$$$");
}

std::vector<std::string> WorkDriveNames(const TempDir& state) {
  return PathExists(state.File("zobrix")) ? ListDirectory(state.File("zobrix"))
                                          : std::vector<std::string>{};
}

std::string WrongChecksumRom() {
  std::string image = RomOfSize(32768, 31);
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x5A);
  return image;
}

// The run of the issue: the result under a lock's name on C:, which the
// run's own clean-up would then delete.
TEST(OwnFilesHostTest, OutputUnderAReservedNameIsRefusedWithItsReport) {
  const std::string names[] = {"C:\\run.0123456789abcdef.lock",
                               "C:\\ZOBRIX\xFF\xFF.0123456789abcdef.$$$",
                               std::string("C:\\ZOBRIX\xFF\xFF.$$$", 15)};
  for (const std::string& name : names) {
    TempDir dir, state;
    const std::string image = WrongChecksumRom();
    WriteFile(dir.File("g.gb"), image);
    ProgramOptions options;
    options.arguments = {"c", dir.File("g.gb"), name};
    options.state_home = state.path();
    const ProgramResult result = RunProgram(options);
    ASSERT_TRUE(result.exited) << name;
    EXPECT_EQ(result.exit_code, 5) << name << ": " << result.errors;
    EXPECT_EQ(result.errors.rfind("zobrix: run-time error 5", 0), 0u) << result.errors;
    EXPECT_NE(result.errors.find("the name is reserved for ZOBRIX's own files"), std::string::npos)
        << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_EQ(result.output.find("Checksum Correctted!"), std::string::npos) << result.output;
    EXPECT_EQ(ReadFile(dir.File("g.gb")), image);
    EXPECT_EQ(WorkDriveNames(state), std::vector<std::string>{}) << name;
  }
}

class WriteErrorEndingTest : public ::testing::TestWithParam<std::string> {};

// A file size limit below the image's size (as a full work drive would):
// error 101, and the work drive and the image's folder as they were.
TEST_P(WriteErrorEndingTest, LeavesNoWorkFileLockOrTemporaryFile) {
  const RewriteCase c = RewriteCaseNamed(RewriteCases(1u << 20), GetParam());
  TempDir dir, state;
  c.Prepare(dir.path());
  const std::vector<std::string> names_before = ListDirectory(dir.path());
  ProgramOptions options;
  options.arguments = c.ArgumentsIn(dir.path());
  options.state_home = state.path();
  options.keys = c.keys;
  options.file_size_limit = static_cast<long long>(c.OldContent().size() / 2);
  const ProgramResult result = RunProgram(options);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  ASSERT_EQ(result.exit_code, 101) << result.errors;
  EXPECT_EQ(WorkDriveNames(state), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(dir.path()), names_before);
  EXPECT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), c.OldContent()));
}

INSTANTIATE_TEST_SUITE_P(OwnFiles, WriteErrorEndingTest,
                         ::testing::Values("remove", "add", "ips_patch", "checksum", "rename"),
                         [](const auto& info) { return info.param; });

// A title editor killed while it waits for a key leaves its work file and
// lock; the next run that writes removes them first, and even though it
// ends with error 101 itself the work drive is empty afterwards.
TEST(OwnFilesHostTest, FailingRunStillClearsWhatAKilledRunLeft) {
  TempDir dir, state;
  WriteFile(dir.File("title.gb"), RomOfSize(65536, 32));
  const std::string plain = RomOfSize(1u << 20, 33);
  WriteFile(dir.File("game.gb"), plain);
  {
    ProgramOptions options;
    options.arguments = {"e", dir.File("title.gb")};
    options.state_home = state.path();
    options.keep_input_open = true;
    RunningProgram editor(options);
    // The editor has made its work file once the name is there; then it
    // waits for keys that never come.
    auto made = [&] {
      const std::vector<std::string> names = WorkDriveNames(state);
      return std::any_of(names.begin(), names.end(), IsWorkFileName);
    };
    while (!made()) ASSERT_FALSE(editor.HasEnded()) << "the editor ended before its work file";
    editor.Signal(SIGKILL);
    const ProgramResult killed = editor.Wait();
    ASSERT_EQ(killed.signal, SIGKILL);
  }
  const std::vector<std::string> left = WorkDriveNames(state);
  ASSERT_GE(left.size(), 2u) << "the killed run left no work file and lock";

  ProgramOptions options;
  options.arguments = {"a", dir.File("game.gb")};
  options.state_home = state.path();
  options.file_size_limit = static_cast<long long>(plain.size() / 2);
  const ProgramResult result = RunProgram(options);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exit_code, 101) << result.errors;
  EXPECT_EQ(WorkDriveNames(state), std::vector<std::string>{});
  EXPECT_TRUE(SameBytes(ReadFile(dir.File("game.gb")), plain));
}

}  // namespace
}  // namespace zobrix::testing
