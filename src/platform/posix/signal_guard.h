// Terminal restore and clean-up on the signals that end or stop a run, and
// the notices (resize, continue) that the display and keyboard act on.
#pragma once

#include <signal.h>
#include <termios.h>

#include "platform/screen/terminal_restore.h"

namespace zobrix::posix {

// Installs the handlers. terminal_output_fd is the terminal that the page
// is drawn on, or -1 when output goes to a pipe or file (then no bytes are
// written on the way out). A signal that was ignored when the program
// started (nohup, background jobs) stays ignored.
//
// SIGINT, SIGTERM, SIGHUP, SIGQUIT: the terminal is restored, the noted
// files removed, then the process ends by the same signal (its default
// action, without a core file), so that a shell sees the signal.
// SIGTSTP: the terminal is restored, then the process stops; once it goes
// on, the continue count has grown.
void InstallSignalGuard(int terminal_output_fd);

// The keyboard puts the terminal into raw mode only while it waits for a
// key; these tell the guard which modes to bring back if a signal comes
// meanwhile.
void NoteTerminalRawMode(int input_fd, const termios& saved_modes);
void NoteTerminalModesRestored();

// The terminal row that holds the last non-blank row of the page shown:
// on the way out the cursor goes to the start of the line below it, so
// that the shell's text never lands inside the page. 0 or less: the
// cursor stays where it is (no page shown, or the run placed it already).
void NoteTerminalLeaveRow(int row);

// Files that an ending signal removes before the process ends: the lock
// file through which the run holds the file it changes, the run's own work
// file, the named temporary file of a replacement in progress and, last,
// the run's lock. A slot holds one host path (copied, so that the handler
// needs no heap); noting a path again replaces the slot's old one.
enum class RemoveOnSignal : int { WorkFile = 0, ReplacementFile = 1, RunLock = 2, FileLock = 3 };
// False when the path is too long to keep (then nothing is noted).
bool NoteRemoveOnSignal(RemoveOnSignal slot, const char* host_path);
void ForgetRemoveOnSignal(RemoveOnSignal slot);
// Whether the run's lock records a temporary file. The lock is removed
// only when the work file and the recorded file are gone, so that a later
// run still finds what the handler could not remove.
void NoteRunLockHoldsRecord(bool holds_record);

// True once after each resize of the terminal.
bool TakeTerminalResizeNotice();

// How often the process went on after a stop (SIGTSTP or SIGSTOP, then
// SIGCONT). Whoever needs to act on a continue compares it with the count
// it saw last.
int TerminalContinueCount();

// The signals whose notices a wait for a key acts on: held while it looks
// at the notices, let through only inside the wait itself.
void AddNoticeSignals(sigset_t& signals);

}  // namespace zobrix::posix
