// The test machine on POSIX: the POSIX file layer with its drive table on
// a private folder as drive C:.
#include <memory>
#include <string>
#include <utility>

#include "platform/posix/drive_table.h"
#include "platform/posix/file_system.h"
#include "platform/posix/sys_calls.h"
#include "platform/testing/test_folder.h"
#include "platform/testing/test_machine.h"
#include "platform/testing/tree_removal.h"

namespace zobrix {

namespace {

// The drive table knows only the drives a test assigns; the folder is
// removed after the file layer that used it.
class PosixTestDrives : public TestDrives {
 public:
  explicit PosixTestDrives(posix::SysCalls& sys)
      : folder_(MakeTestFolder("zobrix-drive-c-")),
        owned_(std::make_unique<posix::PosixFileSystem>(
            std::make_unique<posix::DriveTable>(folder_, posix::DriveTable::Detection::AssignedOnly,
                                                sys),
            sys)),
        files_(*owned_) {}
  ~PosixTestDrives() override { RemoveTree(folder_); }

  std::unique_ptr<FileSystem> TakeFileSystem() override { return std::move(owned_); }
  const std::string& WorkDirectory() const override { return folder_; }
  void SetCdromDrives(char first_letter, int count) override {
    files_.drives().SetCdromDrives(first_letter, count);
  }
  void SetWaitClock(WaitClock& clock) override { files_.SetWaitClock(clock); }
  posix::PosixFileSystem& files() { return files_; }

 private:
  std::string folder_;
  std::unique_ptr<posix::PosixFileSystem> owned_;
  posix::PosixFileSystem& files_;
};

posix::PosixFileSystem& PosixFilesOf(TestDrives& drives) {
  return static_cast<PosixTestDrives&>(drives).files();
}

}  // namespace

TestMachine::TestMachine(std::vector<std::string> arguments)
    : TestMachine(std::move(arguments), posix::SysCalls::Posix()) {}

TestMachine::TestMachine(std::vector<std::string> arguments, posix::SysCalls& sys)
    : TestMachine(std::move(arguments), std::make_unique<PosixTestDrives>(sys)) {}

void TestMachine::AssignDrive(char letter, const std::string& host_directory) {
  PosixFilesOf(*test_drives).drives().Assign(letter, host_directory);
}

void TestMachine::SetCdromProbe(char letter, std::function<bool()> mounted) {
  PosixFilesOf(*test_drives).drives().SetCdromProbe(letter, std::move(mounted));
}

}  // namespace zobrix
