// The window that stays: the decision from the console's processes and the
// process's parent, the line and the wait for a key.
#include "platform/windows/staying_window.h"

#include <tlhelp32.h>

#include <array>
#include <iterator>

#include "platform/windows/console_ctrl_guard.h"
#include "platform/windows/console_keyboard.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/scoped_handle.h"

namespace zobrix::windows {

namespace {

// A modifier goes down on its way to another key, or to another window
// (Alt+Tab): none of them closes the window.
bool IsKeyDown(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
         !IsModifierKey(record.Event.KeyEvent.wVirtualKeyCode);
}

DWORD ParentProcessId() {
  const ScopedHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return 0;
  const DWORD self = ::GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
  }
  return 0;
}

void WriteText(HANDLE output, const wchar_t* text, DWORD length) {
  DWORD written = 0;
  ::WriteConsoleW(output, text, length, &written, nullptr);
}

// The line starts a row of its own below what the run left.
void WriteCloseWindowLine(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output, &info) && info.dwCursorPosition.X != 0) {
    WriteText(output, L"\r\n", 2);
  }
  WriteText(output, CloseWindowLine, static_cast<DWORD>(std::size(CloseWindowLine) - 1));
}

}  // namespace

bool WindowShouldStay(const ConsoleStart& start) {
  return start.console_processes == 1 && start.parent_process_id != 0 && start.output_is_console;
}

ConsoleStart ThisConsoleStart() {
  ConsoleStart start;
  std::array<DWORD, 2> processes{};
  start.console_processes =
      ::GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size()));
  DWORD mode = 0;
  start.output_is_console = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  // Only a console of its own needs the look at every process.
  if (start.console_processes == 1) start.parent_process_id = ParentProcessId();
  return start;
}

void WaitForKeyDown(HANDLE input) {
  const ConsoleKeyWaitMode mode(input, ENABLE_PROCESSED_INPUT);
  INPUT_RECORD record{};
  DWORD read = 0;
  while (::ReadConsoleInputW(input, &record, 1, &read)) {
    if (read == 1 && IsKeyDown(record)) break;
  }
}

void KeepOwnWindowUntilKey() {
  if (!WindowShouldStay(ThisConsoleStart())) return;
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const ScopedHandle input(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
  if (!input.valid()) return;
  // The page is restored and its run over: an event now writes nothing on
  // it, and ends the process at once.
  InstallConsoleCtrlGuard(INVALID_HANDLE_VALUE);
  // Keys typed during the run do not close the window before it is read.
  ::FlushConsoleInputBuffer(input.get());
  WriteCloseWindowLine(output);
  WaitForKeyDown(input.get());
  WriteText(output, L"\r\n", 2);
}

}  // namespace zobrix::windows
