// Starts a program as Explorer does, with a console that is its own: the
// program gets this process's console, which this process then leaves, so
// that the program is the console's only process and this one its parent.
// Usage: own_console_start PROGRAM [ARGS...]; the exit code is the
// program's. (A new console of its own, CREATE_NEW_CONSOLE, has no input
// or screen under a Wine without a display; this one is a terminal's.)
#include <windows.h>

#include <string>

namespace {

// The command line after this program's own name.
std::wstring CommandLineAfterProgram() {
  const wchar_t* line = ::GetCommandLineW();
  bool quoted = false;
  for (; *line != L'\0'; ++line) {
    if (*line == L'"') {
      quoted = !quoted;
    } else if (!quoted && (*line == L' ' || *line == L'\t')) {
      break;
    }
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

}  // namespace

int main() {
  std::wstring line = CommandLineAfterProgram();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // Held until this process has left the console: the program's run may
  // end, and ask who shares its console, at once.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &started)) {
    return 127;
  }
  ::FreeConsole();
  ::ResumeThread(started.hThread);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 127;
  ::GetExitCodeProcess(started.hProcess, &code);
  return static_cast<int>(code);
}
