// The Windows test machine: the real Windows file layer over a work
// directory of its own, an in-memory page, scripted keys and standard
// error kept, so that whole commands run in-process under Wine.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/key_source.h"
#include "platform/machine.h"
#include "platform/screen/display.h"
#include "platform/windows/file_system.h"
#include "platform/windows/win32_calls.h"

namespace zobrix::testing {

// A fresh folder below the temporary folder, removed with all it holds.
class WorkFolder {
 public:
  WorkFolder();
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The work folder is a base made before the machine and removed after it,
// once the run's lock is gone.
class WindowsTestMachine : private WorkFolder, public Machine {
 public:
  // The work directory is a fresh folder below the temporary folder,
  // removed with the machine.
  explicit WindowsTestMachine(std::vector<std::string> arguments = {},
                              windows::Win32Calls& calls = windows::Win32Calls::System());
  // The run's work folder is work_directory instead (one that may not
  // exist or cannot be made); the fresh folder is made all the same.
  WindowsTestMachine(std::vector<std::string> arguments, const std::string& work_directory);

  // Keys for the waits to come; Esc for every wait once used up.
  void PushKeys(std::string_view text) { script_->PushText(text); }
  void PushKey(Key key) { script_->Push(key); }

  const std::string& WorkDirectory() const { return path(); }
  windows::WindowsFileSystem& files() { return *files_; }
  // Columns from..to of a row of the page.
  std::string TextAt(int column, int row, int length) const;
  // Everything written to standard error, in order.
  const std::string& StandardError() const { return standard_error_; }

 protected:
  void WriteStandardError(std::string_view line) override { standard_error_ += line; }

 private:
  windows::WindowsFileSystem* files_;
  ScriptedKeys* script_;
  std::string standard_error_;
};

}  // namespace zobrix::testing
