// The test machine: the real file layer on a private work directory, an
// in-memory text page, scripted keys and a chosen drive table, so that
// tests can run the whole program in-process as often as they like.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/sys_calls.h"

namespace zobrix {

class TestMachine : public Machine {
 public:
  // The work drive C: is a fresh directory of its own, removed with the
  // machine.
  explicit TestMachine(std::vector<std::string> arguments = {}, SysCalls& sys = SysCalls::Posix());
  ~TestMachine() override;

  // Keys for the waits to come; Esc for every wait once used up.
  ScriptedKeys& script() { return *script_; }
  void PushKeys(std::string_view text) { script_->PushText(text); }
  void PushKey(Key key) { script_->Push(key); }

  // Drive table and CD-ROM probe.
  void AssignDrive(char letter, const std::string& host_directory) {
    drives().Assign(letter, host_directory);
  }
  void SetCdromDriveLetter(char letter, int count = 1) { drives().SetCdromDrives(letter, count); }
  const std::string& WorkDirectory() { return drives().WorkDirectory(); }
  // The clock of a wait for another run's lock.
  void SetWaitClock(WaitClock& clock) { files_->SetWaitClock(clock); }

  // BIOS data as a test wants it.
  void SetBiosData(std::uint8_t video_mode, std::uint8_t columns);

  // The page as a test reads it (colour segment unless told otherwise).
  std::uint8_t CharAt(int column, int row) const { return page().CharAt(column, row); }
  std::uint8_t AttributeAt(int column, int row) const { return page().AttributeAt(column, row); }
  // The raw bytes of one row, 80 characters.
  std::string RowText(int row) const;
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
  void ReportInternalError(std::string_view what) override;
  // Everything written to standard error, in order.
  const std::string& StandardError() const { return standard_error_; }

 protected:
  void WriteStandardError(std::string_view line) override { standard_error_ += line; }
  DriveTable& drives() { return files_->drives(); }

 private:
  TestMachine(std::vector<std::string> arguments, SysCalls& sys, std::unique_ptr<ScriptedKeys> keys,
              std::unique_ptr<NullDisplay> display);

  PosixFileSystem* files_;
  ScriptedKeys* script_;
  NullDisplay* null_display_;
  std::string runtime_error_report_;
  std::string internal_error_report_;
  std::string standard_error_;
};

}  // namespace zobrix
