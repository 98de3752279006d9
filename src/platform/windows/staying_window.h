// A console window of the program's own (Explorer's, on a double-click)
// stays after the run until a key, so that the user can read the page; a
// run started from a shell never waits.
#pragma once

#include <windows.h>

namespace zobrix::windows {

// The line written below the page before the wait.
inline constexpr wchar_t CloseWindowLine[] = L"Press any key to close this window";

// How the process came to its console.
struct ConsoleStart {
  DWORD console_processes = 0;     // attached to the console; 0 without one
  DWORD parent_process_id = 0;     // 0: no Windows process started it
  bool output_is_console = false;  // the page was drawn on the console
};

// True when no shell stands behind the run: the process is its console's
// only one (no cmd, PowerShell or batch file shares it), a Windows process
// started it (Wine starts a program from a Unix shell with none: the shell
// is still there), and the page is on that console.
bool WindowShouldStay(const ConsoleStart& start);

// This process's start.
ConsoleStart ThisConsoleStart();

// Reads the console's input until a key goes down; a modifier key alone
// (Shift, Ctrl, Alt, Windows, the lock keys) is none. Nothing is echoed;
// Ctrl+C stays a control event. The input mode comes back.
void WaitForKeyDown(HANDLE input);

// At the end of a run: when the window should stay, the line below the
// page, then the wait for a key pressed after it. Ctrl+C, Ctrl+Break and
// closing the window end the process at once, through the control handler
// (console_ctrl_guard.h), with nothing more written.
void KeepOwnWindowUntilKey();

}  // namespace zobrix::windows
