// Whole commands on the Windows file layer when the disk fills up under
// them: the run ends with the write error report naming the work file by
// both its names, and the input keeps its bytes and its attributes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/windows/scratch_folder.h"
#include "platform/windows/wide_text.h"
#include "support/case_names.h"
#include "support/failing_win32_calls.h"
#include "support/file_contents.h"
#include "support/windows_test_machine.h"

namespace zobrix::windows {
namespace {

using testing::AttributesOfPath;
using testing::FailingWin32Calls;
using testing::ReadWholeFile;
using testing::ScratchFolder;
using testing::TemporaryFilesIn;
using testing::Utf8Path;
using testing::WindowsTestMachine;
using testing::WriteWholeFile;

struct DiskFullCase {
  const char* name;
  const char* command;
  bool headered_input;  // the remove command's input has a copier header
  const char* keys;
  friend void PrintTo(const DiskFullCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsDiskFullTest : public ::testing::TestWithParam<DiskFullCase> {};

TEST_P(WindowsDiskFullTest, EndsWithTheWriteErrorAndLeavesTheInputAsItWas) {
  const DiskFullCase& c = GetParam();
  ScratchFolder folder(L"disk-full");
  std::string image =
      *ReadWholeFile(windows::WideFromUtf8(std::string(ZOBRIX_TEST_DATA_DIR) + "/roms/libbet.gb"));
  if (c.headered_input) image = std::string(512, '\0') + image;
  // A wrong global checksum, so that the checksum command writes too.
  image[image.size() - 32768 + 0x14E] ^= 0x55;
  const std::wstring input = folder.PathOf(L"game.gb");
  ASSERT_TRUE(WriteWholeFile(input, image));
  ASSERT_TRUE(::SetFileAttributesW(input.c_str(), FILE_ATTRIBUTE_READONLY));
  const DWORD attributes = AttributesOfPath(input);

  FailingWin32Calls calls;
  calls.FailNth(FailingWin32Calls::Call::WriteFile, 1, ERROR_DISK_FULL);
  WindowsTestMachine machine({c.command, Utf8Path(input)}, calls);
  machine.PushKeys(c.keys);
  EXPECT_EQ(RunZobrix(machine), 101);
  EXPECT_EQ(calls.Triggered(), 1);

  const std::string& report = machine.StandardError();
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
  EXPECT_EQ(
      report.rfind("zobrix: run-time error 101 (disk write error) on C:\\ZOBRIX\\xFF\\xFF.$$$ (" +
                       machine.WorkDirectory(),
                   0),
      0u)
      << report;
  EXPECT_TRUE(ReadWholeFile(input) == image);
  EXPECT_EQ(AttributesOfPath(input), attributes);
  EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowsDiskFullTest,
                         ::testing::Values(DiskFullCase{"RemoveHeader", "r", true, ""},
                                           DiskFullCase{"AddHeader", "a", false, ""},
                                           DiskFullCase{"RepairChecksum", "c", false, ""},
                                           DiskFullCase{"RenameTitle", "e", false, "ABC\r"}),
                         testing::NameOfParam());

// The rename command does not keep its user waiting at a key behind
// another run: it ends at once with error 5, before anything is shown.
TEST(WindowsRunsTakeTurnsTest, TheRenameCommandRefusesAFileAnotherRunHolds) {
  ScratchFolder folder(L"held-by-a-run");
  const std::string image =
      *ReadWholeFile(windows::WideFromUtf8(std::string(ZOBRIX_TEST_DATA_DIR) + "/roms/libbet.gb"));
  const std::wstring input = folder.PathOf(L"game.gb");
  ASSERT_TRUE(WriteWholeFile(input, image));
  WindowsTestMachine machine({"e", Utf8Path(input)});
  // The other run is one of the same user: it shares the work folder.
  WindowsFileSystem other_run(machine.WorkDirectory());
  std::optional<File> held = other_run.TryOpenLocked(Utf8Path(input), LockWait::Wait, {});
  ASSERT_TRUE(held);

  machine.PushKeys("ABC\r");
  EXPECT_EQ(RunZobrix(machine), 5);
  EXPECT_NE(machine.StandardError().find(FileInUseReason), std::string::npos)
      << machine.StandardError();
  EXPECT_TRUE(ReadWholeFile(input) == image);
}

}  // namespace
}  // namespace zobrix::windows
