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

// True once after each resize of the terminal.
bool TakeTerminalResizeNotice();

// The bytes written to the terminal on the way out: colours reset, cursor
// shown, line wrap back on.
constexpr char TerminalRestoreBytes[] = "\x1b[0m\x1b[?25h\x1b[?7h";

}  // namespace zobrix
