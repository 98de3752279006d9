// Whole commands on the Windows file layer when something fails under
// them: a full disk ends the run with the write error report naming the
// work file by both its names; a device, a missing drive or folder and an
// unusable work folder are reported under the names the user gave. The
// input keeps its bytes and its attributes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/entry.h"
#include "platform/keys/key_source.h"
#include "platform/machine.h"
#include "platform/screen/display.h"
#include "platform/windows/file_system.h"
#include "platform/windows/scratch_folder.h"
#include "platform/windows/wide_text.h"
#include "support/case_names.h"
#include "support/failing_win32_calls.h"
#include "support/file_contents.h"
#include "support/reporting_test_machine.h"
#include "support/working_folder.h"

namespace zobrix::windows {
namespace {

using testing::AttributesOfPath;
using testing::FailingWin32Calls;
using testing::ReadWholeFile;
using testing::ReportingTestMachine;
using testing::ScratchFolder;
using testing::TemporaryFilesIn;
using testing::Utf8Path;

using testing::WriteWholeFile;

std::string TestImage(const char* name) {
  return ReadWholeFile(windows::WideFromUtf8(std::string(ZOBRIX_TEST_DATA_DIR) + "/roms/" + name))
      .value_or(std::string());
}

// libbet.gb with a wrong global checksum, so that the checksum command
// writes.
std::string WrongChecksumImage() {
  std::string image = TestImage("libbet.gb");
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x55);
  return image;
}

// A drive letter that names no drive here; 0 if every letter is taken.
char MissingDriveLetter() {
  const DWORD drives = ::GetLogicalDrives();
  for (char letter = 'Q'; letter <= 'Y'; ++letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  }
  return 0;
}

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
  ReportingTestMachine machine({c.command, Utf8Path(input)}, calls);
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
  ReportingTestMachine machine({"e", Utf8Path(input)});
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

// A device name, as Windows takes one (any case, an extension, a folder
// before it, the device namespace), is no file to read or write: refused
// with error 5 under the name the user gave before anything is read,
// written or made in the work folder.
struct DeviceNameCase {
  const char* name;
  std::vector<std::string> arguments;  // in a folder with game.gb, fix.ips and sub
  std::string device;                  // the argument that names a device
  friend void PrintTo(const DeviceNameCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsDeviceNameTest : public ::testing::TestWithParam<DeviceNameCase> {};

TEST_P(WindowsDeviceNameTest, IsNotARegularFileBeforeAnyWork) {
  const DeviceNameCase& c = GetParam();
  ScratchFolder folder(L"device-name");
  const std::string image = WrongChecksumImage();
  const std::string patch("PATCH\x00\x02\x00\x00\x05HELLOEOF", 18);
  ASSERT_TRUE(WriteWholeFile(folder.PathOf(L"game.gb"), image));
  ASSERT_TRUE(WriteWholeFile(folder.PathOf(L"fix.ips"), patch));
  ASSERT_TRUE(folder.MakeFolder(L"sub"));
  const testing::WorkingFolder working(folder.path());

  ReportingTestMachine machine(c.arguments);
  machine.PushKeys("ABC\r");
  EXPECT_EQ(RunZobrix(machine), 5);
  EXPECT_EQ(machine.StandardError(),
            "zobrix: run-time error 5 (access denied) on " + c.device + ": not a regular file\n");
  EXPECT_TRUE(ReadWholeFile(folder.PathOf(L"game.gb")) == image);
  EXPECT_TRUE(ReadWholeFile(folder.PathOf(L"fix.ips")) == patch);
  EXPECT_EQ(testing::NamesInFolder(folder.path()),
            (std::set<std::wstring>{L"fix.ips", L"game.gb", L"sub"}));
  EXPECT_EQ(testing::NamesInFolder(windows::WideFromUtf8(machine.WorkDirectory())),
            std::set<std::wstring>{});
}

INSTANTIATE_TEST_SUITE_P(
    Names, WindowsDeviceNameTest,
    ::testing::Values(
        DeviceNameCase{"OutputNul", {"c", "game.gb", "NUL"}, "NUL"},
        DeviceNameCase{"OutputWithAnExtensionInLowerCase", {"c", "game.gb", "nul.gb"}, "nul.gb"},
        DeviceNameCase{"OutputInAFolder", {"c", "game.gb", "sub\\Com1.gb"}, "sub\\Com1.gb"},
        DeviceNameCase{"OutputConsole", {"c", "game.gb", "CON"}, "CON"},
        DeviceNameCase{"OutputPrinter", {"c", "game.gb", "prn.txt"}, "prn.txt"},
        DeviceNameCase{"OutputAux", {"c", "game.gb", "AUX"}, "AUX"},
        DeviceNameCase{"OutputLastParallelPort", {"c", "game.gb", "LPT9"}, "LPT9"},
        DeviceNameCase{"OutputInTheDeviceNamespace", {"c", "game.gb", "\\\\.\\NUL"}, "\\\\.\\NUL"},
        DeviceNameCase{
            "OutputSerialPortInTheDeviceNamespace", {"c", "game.gb", "//./COM1"}, "//./COM1"},
        DeviceNameCase{"PatchOutput", {"p", "fix.ips", "game.gb", "NUL"}, "NUL"},
        DeviceNameCase{"ChecksumInput", {"c", "Aux.gb"}, "Aux.gb"},
        DeviceNameCase{"RemoveInput", {"r", "NUL"}, "NUL"},
        DeviceNameCase{"AddInput", {"a", "com1"}, "com1"},
        DeviceNameCase{"RenameInput", {"e", "CON"}, "CON"},
        DeviceNameCase{"PatchItself", {"p", "NUL", "game.gb"}, "NUL"},
        DeviceNameCase{"PatchedImage", {"p", "fix.ips", "\\\\.\\NUL"}, "\\\\.\\NUL"}),
    testing::NameOfParam());

// A drive or folder that is not there ends the run with error 3 naming the
// output as the user gave it, not the temporary file that would have been
// made beside it; nothing is left anywhere.
TEST(WindowsMissingFolderTest, OutputOnAMissingDriveOrFolderIsNamedAsGiven) {
  const char letter = MissingDriveLetter();
  ASSERT_NE(letter, 0) << "every drive letter from Q: to Y: names a drive here";
  ScratchFolder folder(L"missing-folder");
  const std::string image = WrongChecksumImage();
  ASSERT_TRUE(WriteWholeFile(folder.PathOf(L"game.gb"), image));
  ASSERT_TRUE(WriteWholeFile(folder.PathOf(L"fix.ips"),
                             std::string("PATCH\x00\x02\x00\x00\x05HELLOEOF", 18)));
  const std::string input = Utf8Path(folder.PathOf(L"game.gb"));
  const std::string on_missing_drive = std::string(1, letter) + ":\\fixed.gb";
  const std::string in_missing_folder = Utf8Path(folder.PathOf(L"none\\fixed.gb"));
  const std::vector<std::vector<std::string>> runs = {
      {"c", input, on_missing_drive},
      {"c", input, std::string(1, letter) + ":\\roms\\fixed.gb"},
      {"c", input, in_missing_folder},
      {"p", Utf8Path(folder.PathOf(L"fix.ips")), input, on_missing_drive}};
  for (const std::vector<std::string>& arguments : runs) {
    ReportingTestMachine machine(arguments);
    EXPECT_EQ(RunZobrix(machine), 3) << arguments.back();
    EXPECT_EQ(machine.StandardError().rfind(
                  "zobrix: run-time error 3 (path not found) on " + arguments.back() + ": ", 0),
              0u)
        << machine.StandardError();
    EXPECT_TRUE(ReadWholeFile(folder.PathOf(L"game.gb")) == image);
    EXPECT_EQ(testing::NamesInFolder(folder.path()),
              (std::set<std::wstring>{L"fix.ips", L"game.gb"}));
  }
}

// The Windows file layer with the work folder a test names, which may not
// exist or be makeable; standard error kept.
class MachineWithWorkFolder : public Machine {
 public:
  MachineWithWorkFolder(std::vector<std::string> arguments, const std::string& work_directory)
      : Machine(std::move(arguments), std::make_unique<WindowsFileSystem>(work_directory),
                std::make_unique<NullDisplay>(), std::make_unique<ScriptedKeys>()),
        script_(static_cast<ScriptedKeys&>(keys())) {}
  void PushKeys(std::string_view text) { script_.PushText(text); }
  const std::string& StandardError() const { return standard_error_; }

 protected:
  void WriteStandardError(std::string_view line) override { standard_error_ += line; }

 private:
  ScriptedKeys& script_;
  std::string standard_error_;
};

// A work folder that cannot be made (LOCALAPPDATA on a drive that is not
// there) ends every command that writes with error 3, its path not found,
// and the report names the folder, not a file the user named; nothing is
// written.
TEST(WindowsMissingFolderTest, WorkFolderOnAMissingDriveIsAPathNotFoundNamingIt) {
  const char letter = MissingDriveLetter();
  ASSERT_NE(letter, 0) << "every drive letter from Q: to Y: names a drive here";
  const std::string work = std::string(1, letter) + ":\\Users\\ann\\AppData\\Local\\zobrix";
  ScratchFolder folder(L"missing-work-folder");
  const std::string image = WrongChecksumImage();
  ASSERT_TRUE(WriteWholeFile(folder.PathOf(L"game.gb"), image));
  const std::string input = Utf8Path(folder.PathOf(L"game.gb"));
  const std::vector<std::vector<std::string>> runs = {
      {"c", input}, {"c", input, Utf8Path(folder.PathOf(L"fixed.gb"))}, {"r", input}, {"e", input}};
  for (const std::vector<std::string>& arguments : runs) {
    MachineWithWorkFolder machine(arguments, work);
    machine.PushKeys("ABC\r");
    EXPECT_EQ(RunZobrix(machine), 3) << arguments[0];
    const std::string& report = machine.StandardError();
    EXPECT_EQ(report.rfind("zobrix: run-time error 3 (path not found) on " + work + ": ", 0), 0u)
        << report;
    EXPECT_TRUE(ReadWholeFile(folder.PathOf(L"game.gb")) == image);
    EXPECT_EQ(testing::NamesInFolder(folder.path()), std::set<std::wstring>{L"game.gb"});
  }
}

}  // namespace
}  // namespace zobrix::windows
