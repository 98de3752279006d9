// What the console control handler does before the process ends: the
// restore bytes and the move below the page, the noted files removed.
#include "platform/windows/console_ctrl_guard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/ending_cleanup.h"
#include "support/handle_pipe.h"

namespace zobrix::windows {
namespace {

// Runs the clean-up of an ending process by calling RestoreConsoleForEnding directly, without
// raising a control event. Beforehand the tests install an output handle, note the page's last row
// or note files to remove. The handle and the row outlive a test, so a test that sets them puts
// back INVALID_HANDLE_VALUE and 0.
std::wstring TemporaryPath(const wchar_t* name) {
  wchar_t directory[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH + 1, directory);
  return std::wstring(directory) + name;
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Replaces a file left by an earlier run, and closes the handle at once because an open one with
// no sharing would block the removal.
void MakeFile(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ::CloseHandle(file);
}

struct LeaveRowCase {
  const char* name;
  int row;
  std::string expected;
};

class ConsoleEndingTest : public ::testing::TestWithParam<LeaveRowCase> {};

TEST_P(ConsoleEndingTest, RestoresColoursCursorAndWrapThenLeavesBelowThePage) {
  testing::HandlePipe pipe;
  InstallConsoleCtrlGuard(pipe.write_end());
  NoteConsoleLeaveRow(GetParam().row);
  RestoreConsoleForEnding();
  // The guard must let go of the pipe's handle before the pipe goes away at the end of the test.
  InstallConsoleCtrlGuard(INVALID_HANDLE_VALUE);
  NoteConsoleLeaveRow(0);
  EXPECT_EQ(pipe.ReadAll(), GetParam().expected);
}

// Row 0 means that no page was shown, so only the restore bytes go out. For row 9 the cursor goes
// to row 9 and CR LF takes it to row 10; a line feed on the window's last row scrolls instead.
INSTANTIATE_TEST_SUITE_P(
    LeaveRows, ConsoleEndingTest,
    ::testing::Values(LeaveRowCase{"NoPageShown", 0, "\x1b[0m\x1b[?25h\x1b[?7h"},
                      LeaveRowCase{"BelowRow9", 9, "\x1b[0m\x1b[?25h\x1b[?7h\x1b[9H\r\n"},
                      LeaveRowCase{"BelowRow25", 25, "\x1b[0m\x1b[?25h\x1b[?7h\x1b[25H\r\n"}),
    [](const ::testing::TestParamInfo<LeaveRowCase>& info) { return info.param.name; });

TEST(ConsoleCtrlGuardTest, EndingRemovesTheNotedFilesAndNoOthers) {
  const std::wstring work = TemporaryPath(L"zobrix-guard-work.$$$");
  const std::wstring temporary = TemporaryPath(L"zobrix-guard.tmp");
  const std::wstring image = TemporaryPath(L"zobrix-guard-image.gb");
  MakeFile(work);
  MakeFile(temporary);
  // This file is never noted, so it must survive, and the test deletes it itself.
  MakeFile(image);
  ASSERT_TRUE(NoteRemoveOnEnding(RemoveOnEnding::WorkFile, work));
  ASSERT_TRUE(NoteRemoveOnEnding(RemoveOnEnding::ReplacementFile, temporary));
  InstallConsoleCtrlGuard(INVALID_HANDLE_VALUE);
  RestoreConsoleForEnding();
  EXPECT_FALSE(Exists(work));
  EXPECT_FALSE(Exists(temporary));
  EXPECT_TRUE(Exists(image));
  ::DeleteFileW(image.c_str());
}

TEST(ConsoleCtrlGuardTest, OutputThatIsNoConsoleGetsNoBytes) {
  testing::HandlePipe pipe;
  InstallConsoleCtrlGuard(INVALID_HANDLE_VALUE);
  NoteConsoleLeaveRow(12);
  RestoreConsoleForEnding();
  NoteConsoleLeaveRow(0);
  EXPECT_EQ(pipe.ReadAll(), "");
}

}  // namespace
}  // namespace zobrix::windows
