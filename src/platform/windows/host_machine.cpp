// The host machine factory on Windows: arguments, files, display, keyboard
// and the console's control events.
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_machine.h"
#include "platform/screen/terminal_renderer.h"
#include "platform/screen/text_display.h"
#include "platform/windows/console_ctrl_guard.h"
#include "platform/windows/console_display.h"
#include "platform/windows/console_keyboard.h"
#include "platform/windows/file_system.h"
#include "platform/windows/handle_output.h"
#include "platform/windows/program_arguments.h"
#include "platform/windows/staying_window.h"
#include "platform/windows/work_files.h"

namespace zobrix {

namespace {

using windows::ConsoleDisplay;

// The machine on this host: its reports go to standard error.
class HostMachine : public Machine {
 public:
  using Machine::Machine;

 protected:
  // Nothing to do if even that fails. Standard error may be the console
  // too: after Ctrl+C no report follows the restore.
  void WriteStandardError(std::string_view line) override {
    windows::GuardedHandleWrites(::GetStdHandle(STD_ERROR_HANDLE))(line);
  }
};

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

// A handle that names nothing: none given, or one that was closed.
bool IsMissing(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  ::SetLastError(NO_ERROR);
  return ::GetFileType(handle) == FILE_TYPE_UNKNOWN && ::GetLastError() == ERROR_INVALID_HANDLE;
}

}  // namespace

void OpenClosedStandardDescriptors() {
  constexpr DWORD StandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (const DWORD which : StandardHandles) {
    if (!IsMissing(::GetStdHandle(which))) continue;
    const DWORD access = which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    const HANDLE null_device = ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) ::SetStdHandle(which, null_device);
  }
}

std::unique_ptr<Machine> MakeHostMachine(int, char**) {
  // The arguments come from the wide command line: the narrow ones are in
  // the code page of the system and lose every other character.
  std::vector<std::string> arguments = windows::ProgramArguments();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const bool output_is_console = IsConsole(output);
  windows::InstallConsoleCtrlGuard(output_is_console ? output : INVALID_HANDLE_VALUE);

  std::unique_ptr<Display> display;
  std::function<void()> redraw_if_needed;
  if (output_is_console) {
    // A console takes 24-bit colour; a non-empty NO_COLOR turns colours off.
    const ColourMode colours = ChooseColourMode("truecolor", std::getenv("NO_COLOR"));
    auto console = std::make_unique<ConsoleDisplay>(input, output, colours);
    // The display lives in the machine as long as the keyboard does.
    ConsoleDisplay* shown = console.get();
    redraw_if_needed = [shown] { shown->RedrawIfNeeded(); };
    display = std::move(console);
  } else {
    display = std::make_unique<TextDisplay>(windows::GuardedHandleWrites(output));
  }

  std::unique_ptr<KeySource> keys;
  if (IsConsole(input)) {
    keys = std::make_unique<windows::ConsoleKeyboard>(input, std::move(redraw_if_needed));
  } else {
    keys = std::make_unique<windows::WindowsStreamKeys>(input, std::move(redraw_if_needed));
  }

  return std::make_unique<HostMachine>(
      std::move(arguments),
      std::make_unique<windows::WindowsFileSystem>(windows::WindowsWorkDirectory()),
      std::move(display), std::move(keys));
}

void EndHostRun() {
  windows::KeepOwnWindowUntilKey();
}

}  // namespace zobrix
