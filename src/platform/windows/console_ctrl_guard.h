// The console restored and the noted files removed when Ctrl+C, Ctrl+Break
// or closing the console ends a run.
#pragma once

#include <windows.h>

#include "platform/screen/terminal_restore.h"
#include "platform/windows/console_modes.h"

namespace zobrix::windows {

// The exit code Windows gives a console program ended by Ctrl+C, which
// makes cmd.exe ask whether to stop a batch file.
constexpr UINT ControlCExitCode = 0xC000013A;

// Installs the console control handler (once; a later call only names the
// console anew and lets display writes through again). console_output is
// the console the page is drawn on, or INVALID_HANDLE_VALUE when output
// goes to a pipe or a file (then no bytes are written on the way out).
//
// Ctrl+C, Ctrl+Break, the console closed, logoff and shutdown: the handler
// (on a thread of its own) stops the display's output, restores the
// console and removes the noted files (ending_cleanup.h), then ends the
// process with ControlCExitCode.
void InstallConsoleCtrlGuard(HANDLE console_output);

// What the handler does first: waits for the display's write in progress
// (GuardedConsoleWrite), however long it takes, and lets no later one
// start; the thread that writes stops at its next write.
void StopConsoleOutput();

// How many wait for the display's output to be theirs: writes held back
// by another or by the stop, and a stop behind a write. For tests.
int CountWaitingAtConsoleOutput();

// What the handler does before the process ends: input mode noted by a
// key wait back, the noted console modes restored, the restore bytes and
// the move below the page, the noted files removed. Returns; for tests.
void RestoreConsoleForEnding();

// The modes and code pages that the handler puts back; nullptr to forget
// them (before they go). Waits while the handler is busy with them.
void NoteConsoleModes(ConsoleModes* modes);

// The console shows sequences as text and the display plays them through
// the console's calls (console_sequence_player.h): the handler restores it
// the same way, back to the given colours.
void NoteConsolePlaysSequences(WORD default_attribute);

// A key wait changes the input mode; these tell the guard which mode to
// bring back if the run ends meanwhile.
void NoteConsoleInputMode(HANDLE input, DWORD saved_mode);
void NoteConsoleInputModeRestored();

// The console row that holds the last non-blank row of the page shown: on
// the way out the cursor goes to the start of the line below it. 0 or
// less: the cursor stays where it is.
void NoteConsoleLeaveRow(int row);

// Held while the display writes its output, so that the handler's restore
// bytes never land inside a sequence of the page nor before one. Waits
// while another write is in progress, and for good once the output is
// stopped.
class GuardedConsoleWrite {
 public:
  GuardedConsoleWrite();
  ~GuardedConsoleWrite();
  GuardedConsoleWrite(const GuardedConsoleWrite&) = delete;
  GuardedConsoleWrite& operator=(const GuardedConsoleWrite&) = delete;
};

}  // namespace zobrix::windows
