// Terminal restore on SIGINT, SIGTERM and SIGHUP, and resize notes (SIGWINCH).
#pragma once

#include <termios.h>

namespace zobrix {

// Installs the handlers. terminal_output_fd is the terminal that the page
// is drawn on, or -1 when output goes to a pipe or file (then no bytes are
// written on the way out). A signal that was ignored when the program
// started (nohup, background jobs) stays ignored.
void InstallSignalGuard(int terminal_output_fd);

// The keyboard puts the terminal into raw mode only while it waits for a
// key; these tell the guard which modes to bring back if a signal comes
// meanwhile.
void NoteTerminalRawMode(int input_fd, const termios& saved_modes);
void NoteTerminalModesRestored();

// Files that an ending signal removes before the process ends: the run's
// own work file and the named temporary file of a replacement in progress.
// A slot holds one host path (copied, so that the handler needs no heap);
// noting a path again replaces the slot's old one.
enum class RemoveOnSignal : int { WorkFile = 0, ReplacementFile = 1 };
// False when the path is too long to keep (then nothing is noted).
bool NoteRemoveOnSignal(RemoveOnSignal slot, const char* host_path);
void ForgetRemoveOnSignal(RemoveOnSignal slot);

// True once after each resize of the terminal.
bool TakeTerminalResizeNotice();

// The bytes written to the terminal on the way out: colours reset, cursor
// shown, line wrap back on.
constexpr char TerminalRestoreBytes[] = "\x1b[0m\x1b[?25h\x1b[?7h";

}  // namespace zobrix
