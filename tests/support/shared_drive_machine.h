// A machine like the test machine whose work drive is a directory the test
// chooses, so that several runs (in this process or in children) share
// one work drive as the runs of one user do.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/machine.h"
#if defined(_WIN32)
#include "platform/windows/file_system.h"
#include "platform/windows/win32_calls.h"
#else
#include "platform/posix/drive_table.h"
#include "platform/posix/file_system.h"
#include "platform/posix/sys_calls.h"
#endif

namespace zobrix::testing {

class SharedDriveMachine : public Machine {
 public:
#if defined(_WIN32)
  // The Windows file layer with its work folder there.
  SharedDriveMachine(std::vector<std::string> arguments, const std::string& work_directory,
                     windows::Win32Calls& calls = windows::Win32Calls::System())
      : Machine(std::move(arguments),
                std::make_unique<windows::WindowsFileSystem>(work_directory, calls),
                std::make_unique<NullDisplay>(), std::make_unique<ScriptedKeys>()) {}
#else
  SharedDriveMachine(std::vector<std::string> arguments, const std::string& work_directory,
                     posix::SysCalls& sys = posix::SysCalls::Posix())
      : Machine(std::move(arguments),
                std::make_unique<posix::PosixFileSystem>(
                    std::make_unique<posix::DriveTable>(work_directory), sys),
                std::make_unique<NullDisplay>(), std::make_unique<ScriptedKeys>()) {}
#endif

  void PushKeys(std::string_view text) {
    static_cast<ScriptedKeys&>(keys()).PushText(text);
  }
  // The last run-time error report as "<number> <path>: <reason>".
  const std::string& Report() const {
    return report_;
  }
  void ReportRuntimeError(const IoError& error) override {
    report_ = std::to_string(static_cast<int>(error.error())) + " " + error.path() + ": " +
              error.host_reason();
  }

 protected:
  void WriteStandardError(std::string_view line) override {
    report_ += line;
  }

 private:
  std::string report_;
};

}  // namespace zobrix::testing
