// The gate that the console control handler closes before it restores the
// console: the display's write in progress ends first, and no write starts
// after the restore.
#pragma once

#include <windows.h>

namespace zobrix::windows {

// One write at a time passes; Close waits for the write in progress. A
// write that finds the gate closed waits until it opens again, which in a
// run means until the process has ended: the thread that writes the page
// stops at its next write.
class ConsoleOutputGate {
 public:
  ConsoleOutputGate() = default;
  ConsoleOutputGate(const ConsoleOutputGate&) = delete;
  ConsoleOutputGate& operator=(const ConsoleOutputGate&) = delete;

  void EnterWrite();
  void LeaveWrite();
  // Waits for the write in progress, however long it takes: a restore in
  // the middle of its sequences would leave the console in the page's
  // colours.
  void Close();
  void Open();
  // How many wait at the gate: writes, and a Close behind a write. For
  // tests, which wait for it.
  int waiting() const;

 private:
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  bool writing_ = false;
  bool closed_ = false;
  int waiting_ = 0;
};

}  // namespace zobrix::windows
