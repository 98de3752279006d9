// Signal handlers that restore the terminal with async-signal-safe calls.
#include "platform/posix/signal_guard.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace zobrix::posix {

namespace {

// A signal handler can reach nothing but static state, so this record is
// the one piece of it: the terminal's saved modes while raw mode is on, the
// terminal to write the restore bytes to, where to leave the cursor, the
// notices and the files to remove. Everything else of a run lives in the
// machine object.
// A path that the handler unlinks; `armed` is set only once the bytes are
// complete, so a signal never sees half a path.
struct RemovalSlot {
  volatile sig_atomic_t armed = 0;
  char path[4096]{};
};

struct RestoreRecord {
  volatile sig_atomic_t raw_mode_on = 0;
  int input_fd = -1;
  termios saved_modes{};
  volatile sig_atomic_t output_fd = -1;
  volatile sig_atomic_t leave_row = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continues = 0;
  std::array<RemovalSlot, 4> removals{};
  // The run's lock records a temporary file: it stays unless that file's
  // own slot removed it.
  volatile sig_atomic_t lock_holds_record = 0;
};
RestoreRecord restore_record;

constexpr std::array<int, 4> EndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

RemovalSlot& SlotOf(RemoveOnSignal slot) {
  return restore_record.removals[static_cast<std::size_t>(slot)];
}

// Removes one noted file; false when it is still there.
bool RemoveNoted(RemovalSlot& slot) {
  return !slot.armed || unlink(slot.path) == 0 || errno == ENOENT;
}

// The run's lock goes last, and only once nothing it would tell a later
// run's clean-up about is left: a recorded temporary file without a slot
// (its path too long to note) stays for that clean-up.
void RemoveNotedFiles() {
  // A file's lock is held by this process alone: removed, a run waiting for
  // it finds its name gone and takes a fresh one.
  RemoveNoted(SlotOf(RemoveOnSignal::FileLock));
  const bool work_file_gone = RemoveNoted(SlotOf(RemoveOnSignal::WorkFile));
  RemovalSlot& replacement = SlotOf(RemoveOnSignal::ReplacementFile);
  const bool replacement_gone =
      RemoveNoted(replacement) && (replacement.armed || !restore_record.lock_holds_record);
  if (work_file_gone && replacement_gone) RemoveNoted(SlotOf(RemoveOnSignal::RunLock));
}

void RestoreTerminal() {
  if (restore_record.raw_mode_on) {
    tcsetattr(restore_record.input_fd, TCSANOW, &restore_record.saved_modes);
  }
  const int output_fd = restore_record.output_fd;
  if (output_fd < 0) return;
  char bytes[RestoreBytesCapacity];
  const std::size_t length = BuildRestoreBytes(bytes, restore_record.leave_row);
  // One attempt: a hung-up terminal takes nothing, and that is fine.
  [[maybe_unused]] const ssize_t written = write(output_fd, bytes, length);
}

// An ending signal or a stop that comes while a handler restores the
// terminal waits until it is done (hold).
constexpr std::array<int, 5> HeldInHandlers = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

void SetDisposition(int signal_number, void (*handler)(int), int flags, bool hold = false) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  if (hold) {
    for (int held : HeldInHandlers) sigaddset(&action.sa_mask, held);
  }
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

void SetSignalBlocked(int signal_number, bool blocked) {
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal_number);
  sigprocmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &just, nullptr);
}

void EndBySignal(int signal_number) {
  RemoveNotedFiles();
  RestoreTerminal();
  if (signal_number == SIGQUIT) {
    // Ctrl+\ quits; a core file would be one more file left behind.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
  }
  SetDisposition(signal_number, SIG_DFL, 0);
  SetSignalBlocked(signal_number, false);
  raise(signal_number);
  _exit(128 + signal_number);  // only if the default action did not end it
}

void InstallStopHandler();

void StopForJobControl(int) {
  const int saved_errno = errno;
  RestoreTerminal();
  SetDisposition(SIGTSTP, SIG_DFL, 0);
  SetSignalBlocked(SIGTSTP, false);
  raise(SIGTSTP);
  // Going on again (or never stopped, in an orphaned process group).
  SetSignalBlocked(SIGTSTP, true);
  InstallStopHandler();
  restore_record.continues = restore_record.continues + 1;
  errno = saved_errno;
}

void NoteContinue(int) {
  restore_record.continues = restore_record.continues + 1;
}

void NoteResize(int) {
  restore_record.resized = 1;
}

bool IsIgnored(int signal_number) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) != 0) return false;
  return current.sa_handler == SIG_IGN;
}

void InstallStopHandler() {
  SetDisposition(SIGTSTP, StopForJobControl, SA_RESTART, true);
}

}  // namespace

void InstallSignalGuard(int terminal_output_fd) {
  restore_record.output_fd = terminal_output_fd;
  for (int signal_number : EndingSignals) {
    if (!IsIgnored(signal_number)) {
      SetDisposition(signal_number, EndBySignal, 0, true);
    }
  }
  if (!IsIgnored(SIGTSTP)) InstallStopHandler();
  // Reads and writes carry on after these; a wait for a key still returns
  // early, so that it can act on the notice.
  SetDisposition(SIGCONT, NoteContinue, SA_RESTART);
  if (terminal_output_fd >= 0) SetDisposition(SIGWINCH, NoteResize, SA_RESTART);
}

void NoteTerminalRawMode(int input_fd, const termios& saved_modes) {
  restore_record.raw_mode_on = 0;
  restore_record.input_fd = input_fd;
  restore_record.saved_modes = saved_modes;
  // The modes are complete before a handler may use them.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  restore_record.raw_mode_on = 1;
}

void NoteTerminalModesRestored() {
  restore_record.raw_mode_on = 0;
}

void NoteTerminalLeaveRow(int row) {
  restore_record.leave_row = row;
}

bool NoteRemoveOnSignal(RemoveOnSignal slot, const char* host_path) {
  RemovalSlot& removal = SlotOf(slot);
  removal.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::size_t length = std::strlen(host_path);
  if (length >= sizeof removal.path) return false;
  std::memcpy(removal.path, host_path, length + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  removal.armed = 1;
  return true;
}

void ForgetRemoveOnSignal(RemoveOnSignal slot) {
  SlotOf(slot).armed = 0;
}

void NoteRunLockHoldsRecord(bool holds_record) {
  restore_record.lock_holds_record = holds_record ? 1 : 0;
}

bool TakeTerminalResizeNotice() {
  if (!restore_record.resized) return false;
  restore_record.resized = 0;
  return true;
}

int TerminalContinueCount() {
  return restore_record.continues;
}

void AddNoticeSignals(sigset_t& signals) {
  sigaddset(&signals, SIGWINCH);
  sigaddset(&signals, SIGCONT);
  sigaddset(&signals, SIGTSTP);
}

}  // namespace zobrix::posix
