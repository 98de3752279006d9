// Signal handlers that restore the terminal with async-signal-safe calls.
#include "platform/signal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace zobrix {

namespace {

// A signal handler can reach nothing but static state, so this record is
// the one piece of it: the terminal's saved modes while raw mode is on, the
// terminal to write the restore bytes to, and the resize flag. Everything
// else of a run lives in the machine object.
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
  volatile sig_atomic_t resized = 0;
  std::array<RemovalSlot, 2> removals{};
};
RestoreRecord restore_record;

constexpr std::array<int, 3> EndingSignals = {SIGINT, SIGTERM, SIGHUP};

void RemoveNotedFiles() {
  for (RemovalSlot& slot : restore_record.removals) {
    if (slot.armed) unlink(slot.path);
  }
}

void RestoreTerminalAndEnd(int signal_number) {
  RemoveNotedFiles();
  if (restore_record.raw_mode_on) {
    tcsetattr(restore_record.input_fd, TCSANOW, &restore_record.saved_modes);
  }
  const int output_fd = restore_record.output_fd;
  if (output_fd >= 0) {
    // One attempt: a hung-up terminal takes nothing, and that is fine.
    [[maybe_unused]] const ssize_t written =
        write(output_fd, TerminalRestoreBytes, sizeof TerminalRestoreBytes - 1);
  }
  _exit(128 + signal_number);
}

void NoteResize(int) {
  restore_record.resized = 1;
}

bool IsIgnored(int signal_number) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) != 0) return false;
  return current.sa_handler == SIG_IGN;
}

void InstallEndingHandler(int signal_number) {
  if (IsIgnored(signal_number)) return;
  struct sigaction action {};
  action.sa_handler = RestoreTerminalAndEnd;
  sigemptyset(&action.sa_mask);
  // A second ending signal waits until the first has restored the terminal.
  for (int other : EndingSignals) sigaddset(&action.sa_mask, other);
  action.sa_flags = 0;
  sigaction(signal_number, &action, nullptr);
}

void InstallResizeHandler() {
  struct sigaction action {};
  action.sa_handler = NoteResize;
  sigemptyset(&action.sa_mask);
  // Reads and writes carry on after a resize; poll() still returns early,
  // so that a wait for a key can redraw the page.
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

}  // namespace

void InstallSignalGuard(int terminal_output_fd) {
  restore_record.output_fd = terminal_output_fd;
  for (int signal_number : EndingSignals) InstallEndingHandler(signal_number);
  if (terminal_output_fd >= 0) InstallResizeHandler();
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

bool NoteRemoveOnSignal(RemoveOnSignal slot, const char* host_path) {
  RemovalSlot& removal = restore_record.removals[static_cast<std::size_t>(slot)];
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
  restore_record.removals[static_cast<std::size_t>(slot)].armed = 0;
}

bool TakeTerminalResizeNotice() {
  if (!restore_record.resized) return false;
  restore_record.resized = 0;
  return true;
}

}  // namespace zobrix
