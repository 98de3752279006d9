// The console control handler: restore, clean up, end with the Ctrl+C code.
#include "platform/windows/console_ctrl_guard.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "platform/windows/console_sequence_player.h"
#include "platform/windows/ending_cleanup.h"

namespace zobrix::windows {

namespace {

// The gate that the handler closes before it restores the console: one
// write at a time passes; Close waits for the write in progress, however
// long it takes (a restore in the middle of its sequences would leave the
// console in the page's colours). A write that finds the gate closed waits
// until it opens again, which in a run means until the process has ended:
// the thread that writes the page stops at its next write.
class ConsoleOutputGate {
 public:
  void EnterWrite() {
    ::AcquireSRWLockExclusive(&lock_);
    WaitWhile([this] { return closed_ || writing_; });
    writing_ = true;
    ::ReleaseSRWLockExclusive(&lock_);
  }
  void LeaveWrite() { SetUnderLock(writing_, false); }
  void Close() {
    ::AcquireSRWLockExclusive(&lock_);
    // Closed first: no write starts while this one waits.
    closed_ = true;
    WaitWhile([this] { return writing_; });
    ::ReleaseSRWLockExclusive(&lock_);
  }
  void Open() { SetUnderLock(closed_, false); }
  // How many wait at the gate: writes, and a Close behind a write.
  int waiting() {
    ::AcquireSRWLockShared(&lock_);
    const int count = waiting_;
    ::ReleaseSRWLockShared(&lock_);
    return count;
  }

 private:
  template <typename Blocked>
  void WaitWhile(Blocked blocked) {
    if (!blocked()) return;
    ++waiting_;
    while (blocked()) ::SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    --waiting_;
  }
  void SetUnderLock(bool& flag, bool value) {
    ::AcquireSRWLockExclusive(&lock_);
    flag = value;
    ::ReleaseSRWLockExclusive(&lock_);
    ::WakeAllConditionVariable(&changed_);
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  bool writing_ = false;
  bool closed_ = false;
  int waiting_ = 0;
};

// The handler runs on a thread of its own at any moment, so this record is
// the one piece of static state: the console to write the restore bytes
// to, where to leave the cursor, the modes to bring back. Everything else
// of a run lives in the machine object. The lock keeps the handler apart
// from modes that are going away, the gate from a display write.
struct RestoreRecord {
  SRWLOCK lock = SRWLOCK_INIT;
  ConsoleOutputGate output_gate;
  HANDLE output = INVALID_HANDLE_VALUE;
  ConsoleModes* modes = nullptr;
  std::atomic<bool> plays_sequences{false};
  WORD default_attribute = 0x07;
  std::atomic<bool> input_mode_noted{false};
  HANDLE input = INVALID_HANDLE_VALUE;
  DWORD saved_input_mode = 0;
  std::atomic<int> leave_row{0};
  std::atomic<bool> handler_installed{false};
};
RestoreRecord restore_record;

void WriteRestoreBytes(HANDLE output) {
  char bytes[RestoreBytesCapacity];
  const std::size_t length = BuildRestoreBytes(bytes, restore_record.leave_row.load());
  // One attempt: a console that is closing takes nothing, and that is fine.
  DWORD written = 0;
  ::WriteFile(output, bytes, static_cast<DWORD>(length), &written, nullptr);
}

// The events that end a run; any other goes on to the next handler.
constexpr std::array<DWORD, 5> EndingEvents = {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT,
                                               CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT};

BOOL WINAPI EndRunOnConsoleEvent(DWORD event) {
  if (std::find(EndingEvents.begin(), EndingEvents.end(), event) == EndingEvents.end()) {
    return FALSE;
  }
  // The lock stays held: the process ends here. A second event waits for
  // it until then.
  ::AcquireSRWLockExclusive(&restore_record.lock);
  StopConsoleOutput();
  RestoreConsoleForEnding();
  ::ExitProcess(ControlCExitCode);
}

}  // namespace

void InstallConsoleCtrlGuard(HANDLE console_output) {
  ::AcquireSRWLockExclusive(&restore_record.lock);
  restore_record.output = console_output;
  restore_record.plays_sequences.store(false);
  ::ReleaseSRWLockExclusive(&restore_record.lock);
  restore_record.output_gate.Open();
  if (!restore_record.handler_installed.exchange(true)) {
    ::SetConsoleCtrlHandler(EndRunOnConsoleEvent, TRUE);
  }
}

void StopConsoleOutput() {
  restore_record.output_gate.Close();
}

int CountWaitingAtConsoleOutput() {
  return restore_record.output_gate.waiting();
}

void RestoreConsoleForEnding() {
  if (restore_record.input_mode_noted.exchange(false)) {
    ::SetConsoleMode(restore_record.input, restore_record.saved_input_mode);
  }
  if (restore_record.output == INVALID_HANDLE_VALUE) {
    // Nothing to write to.
  } else if (restore_record.plays_sequences.load()) {
    RestorePlayedConsole(restore_record.output, restore_record.default_attribute,
                         restore_record.leave_row.load());
  } else {
    WriteRestoreBytes(restore_record.output);
  }
  // The modes after the bytes: they still need virtual-terminal mode.
  if (restore_record.modes != nullptr) restore_record.modes->Restore();
  RemoveNotedFiles();
}

void NoteConsoleModes(ConsoleModes* modes) {
  ::AcquireSRWLockExclusive(&restore_record.lock);
  restore_record.modes = modes;
  ::ReleaseSRWLockExclusive(&restore_record.lock);
}

void NoteConsolePlaysSequences(WORD default_attribute) {
  restore_record.default_attribute = default_attribute;
  restore_record.plays_sequences.store(true);
}

void NoteConsoleInputMode(HANDLE input, DWORD saved_mode) {
  restore_record.input_mode_noted.store(false);
  restore_record.input = input;
  restore_record.saved_input_mode = saved_mode;
  restore_record.input_mode_noted.store(true);
}

void NoteConsoleInputModeRestored() {
  restore_record.input_mode_noted.store(false);
}

void NoteConsoleLeaveRow(int row) {
  restore_record.leave_row.store(row);
}

GuardedConsoleWrite::GuardedConsoleWrite() {
  restore_record.output_gate.EnterWrite();
}

GuardedConsoleWrite::~GuardedConsoleWrite() {
  restore_record.output_gate.LeaveWrite();
}

}  // namespace zobrix::windows
