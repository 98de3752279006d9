// The test machine: the host's own file layer on a private work folder, an
// in-memory text page, scripted keys and a chosen CD-ROM drive, so that
// tests can run the whole program in-process as often as they like. Each
// host builds its file layer in its own folder (posix/, windows/).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/lock_wait.h"
#include "platform/machine.h"

namespace zobrix {

// The calls beneath the host's file layer, which a test may make fail.
#if defined(_WIN32)
namespace windows {
class Win32Calls;
}
using HostCalls = windows::Win32Calls;
#else
namespace posix {
class SysCalls;
}
using HostCalls = posix::SysCalls;
#endif

// What a test sets on the host's file layer beneath the machine. It owns
// the work folder and removes it after the file layer is gone.
class TestDrives {
 public:
  virtual ~TestDrives() = default;
  // The file layer over the drives, handed once to the machine.
  virtual std::unique_ptr<FileSystem> TakeFileSystem() = 0;
  virtual const std::string& WorkDirectory() const = 0;
  // The CD-ROM drives the program is told of (none until set).
  virtual void SetCdromDrives(char first_letter, int count) = 0;
  virtual void SetWaitClock(WaitClock& clock) = 0;
};

// Made before the machine's file layer and destroyed after it.
struct TestDrivesHolder {
  std::unique_ptr<TestDrives> test_drives;
};

class TestMachine : private TestDrivesHolder, public Machine {
 public:
  // The work drive C: is a fresh folder of its own, removed with the
  // machine.
  explicit TestMachine(std::vector<std::string> arguments = {});
  // The host's file layer over calls that a test may make fail.
  TestMachine(std::vector<std::string> arguments, HostCalls& calls);
  // The POSIX host alone: a host directory as a drive letter (its drive
  // table), and the CD-ROM drive that the mount table would show, asked
  // when a run first needs to know.
  void AssignDrive(char letter, const std::string& host_directory);
  void SetCdromProbe(char letter, std::function<bool()> mounted);
  ~TestMachine() override;

  // Keys for the waits to come; Esc for every wait once used up.
  ScriptedKeys& script() { return *script_; }
  void PushKeys(std::string_view text) { script_->PushText(text); }
  void PushKey(Key key) { script_->Push(key); }

  // The CD-ROM drives the program is told of.
  void SetCdromDriveLetter(char letter, int count = 1) {
    test_drives->SetCdromDrives(letter, count);
  }
  const std::string& WorkDirectory() { return test_drives->WorkDirectory(); }
  // The clock of a wait for another run's lock.
  void SetWaitClock(WaitClock& clock) { test_drives->SetWaitClock(clock); }

  // BIOS data as a test wants it.
  void SetBiosData(std::uint8_t video_mode, std::uint8_t columns) {
    mutable_page().SetBiosData(video_mode, columns);
  }

  // The page as a test reads it (colour segment unless told otherwise).
  std::uint8_t CharAt(int column, int row) const { return page().CharAt(column, row); }
  std::uint8_t AttributeAt(int column, int row) const { return page().AttributeAt(column, row); }
  // The raw bytes of one row, 80 characters.
  std::string RowText(int row) const { return TextAt(1, row, PageColumns); }
  // Columns from..to of a row.
  std::string TextAt(int column, int row, int length) const;
  // Console output made before the page was taken over.
  std::string_view WrittenBeforeTakeover() const {
    return null_display_->written_before_takeover();
  }
  // The notices shown beside the page (a wait for another run), in order.
  const std::vector<std::string>& Notices() const { return null_display_->notices(); }
  // Runs watch after every change of the page while the program runs.
  void WatchPage(std::function<void()> watch) { null_display_->WatchUpdates(std::move(watch)); }
  // Last run-time error report, if any.
  const std::string& RuntimeErrorReport() const { return runtime_error_report_; }
  void ReportRuntimeError(const IoError& error) override;
  // Last internal error report, if any: what went wrong.
  const std::string& InternalErrorReport() const { return internal_error_report_; }
  void ReportInternalError(std::string_view what) override { internal_error_report_ = what; }
  // Everything written to standard error, in order.
  const std::string& StandardError() const { return standard_error_; }

 protected:
  void WriteStandardError(std::string_view line) override { standard_error_ += line; }

 private:
  // Each host's constructors hand over their drives.
  TestMachine(std::vector<std::string> arguments, std::unique_ptr<TestDrives> drives);

  ScriptedKeys* script_;
  NullDisplay* null_display_;
  std::string runtime_error_report_;
  std::string internal_error_report_;
  std::string standard_error_;
};

}  // namespace zobrix
