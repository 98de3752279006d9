// One display write at a time, and none once the handler has closed the
// gate.
#include "platform/windows/console_output_gate.h"

namespace zobrix::windows {

void ConsoleOutputGate::EnterWrite() {
  ::AcquireSRWLockExclusive(&lock_);
  if (closed_ || writing_) {
    ++waiting_;
    while (closed_ || writing_) ::SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    --waiting_;
  }
  writing_ = true;
  ::ReleaseSRWLockExclusive(&lock_);
}

void ConsoleOutputGate::LeaveWrite() {
  ::AcquireSRWLockExclusive(&lock_);
  writing_ = false;
  ::ReleaseSRWLockExclusive(&lock_);
  ::WakeAllConditionVariable(&changed_);
}

void ConsoleOutputGate::Close() {
  ::AcquireSRWLockExclusive(&lock_);
  // Closed first: no write starts while this one waits.
  closed_ = true;
  if (writing_) {
    ++waiting_;
    while (writing_) ::SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    --waiting_;
  }
  ::ReleaseSRWLockExclusive(&lock_);
}

void ConsoleOutputGate::Open() {
  ::AcquireSRWLockExclusive(&lock_);
  closed_ = false;
  ::ReleaseSRWLockExclusive(&lock_);
  ::WakeAllConditionVariable(&changed_);
}

int ConsoleOutputGate::waiting() const {
  ::AcquireSRWLockShared(&lock_);
  const int count = waiting_;
  ::ReleaseSRWLockShared(&lock_);
  return count;
}

}  // namespace zobrix::windows
