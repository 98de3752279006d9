// The test machine on Windows: the Windows file layer with its work folder
// in a private temporary folder and the system's own drive letters; the
// CD-ROM drives are the ones a test sets.
#include <memory>
#include <string>
#include <utility>

#include "platform/testing/test_folder.h"
#include "platform/testing/test_machine.h"
#include "platform/testing/tree_removal.h"
#include "platform/windows/file_system.h"
#include "platform/windows/win32_calls.h"

namespace zobrix {

namespace {

// The system's CD-ROM probe answered by the test: the drives are the
// host's, the CD-ROM drives the test's choice (none until set).
class TestWindowsFileSystem : public windows::WindowsFileSystem {
 public:
  TestWindowsFileSystem(std::string work_directory, windows::Win32Calls& calls)
      : windows::WindowsFileSystem(std::move(work_directory), calls) {}
  CdromDrives QueryCdromDrives() const override { return cdrom_; }
  void SetCdromDrives(CdromDrives drives) { cdrom_ = drives; }

 private:
  CdromDrives cdrom_;
};

// The work folder is removed after the file layer that used it, once the
// run's lock is gone.
class WindowsTestDrives : public TestDrives {
 public:
  explicit WindowsTestDrives(windows::Win32Calls& calls)
      : folder_(MakeTestFolder("zobrix-work-")),
        owned_(std::make_unique<TestWindowsFileSystem>(folder_, calls)),
        files_(*owned_) {}
  ~WindowsTestDrives() override { RemoveTree(folder_); }

  std::unique_ptr<FileSystem> TakeFileSystem() override { return std::move(owned_); }
  const std::string& WorkDirectory() const override { return folder_; }
  void SetCdromDrives(char first_letter, int count) override {
    const int first = (first_letter & ~0x20) - 'A';
    files_.SetCdromDrives(count > 0 ? CdromDrives{count, first} : CdromDrives{});
  }
  void SetWaitClock(WaitClock& clock) override { files_.SetWaitClock(clock); }

 private:
  std::string folder_;
  std::unique_ptr<TestWindowsFileSystem> owned_;
  TestWindowsFileSystem& files_;
};

}  // namespace

TestMachine::TestMachine(std::vector<std::string> arguments)
    : TestMachine(std::move(arguments), windows::Win32Calls::System()) {}

TestMachine::TestMachine(std::vector<std::string> arguments, windows::Win32Calls& calls)
    : TestMachine(std::move(arguments), std::make_unique<WindowsTestDrives>(calls)) {}

}  // namespace zobrix
