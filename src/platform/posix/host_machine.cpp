// The host machine: POSIX files, the work drive under $XDG_STATE_HOME, the
// terminal (or a pipe) as display and keyboard, signals that restore the
// terminal.
#include "platform/host_machine.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/drive_table.h"
#include "platform/posix/file_system.h"
#include "platform/posix/file_system_kinds.h"
#include "platform/posix/output_channel.h"
#include "platform/posix/signal_guard.h"
#include "platform/posix/support.h"
#include "platform/posix/terminal_display.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/screen/text_display.h"

namespace zobrix {

namespace {

// A usable directory variable holds an absolute path; others are ignored,
// as the XDG base directory rules ask.
const char* AbsoluteDirectoryVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

std::string HomeDirectory() {
  if (const char* home = AbsoluteDirectoryVariable("HOME")) return home;
  if (const passwd* entry = getpwuid(getuid());
      entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return entry->pw_dir;
  }
  return "/";
}

// The work directory: $XDG_STATE_HOME/zobrix, or ~/.local/state/zobrix.
std::string HostWorkDirectory() {
  if (const char* state_home = AbsoluteDirectoryVariable("XDG_STATE_HOME")) {
    return posix::WithoutTrailingSlashes(state_home) + "/zobrix";
  }
  const std::string home = posix::WithoutTrailingSlashes(HomeDirectory());
  return (home == "/" ? std::string() : home) + "/.local/state/zobrix";
}

std::unique_ptr<posix::DriveTable> MakeHostDriveTable() {
  auto drives = std::make_unique<posix::DriveTable>(
      HostWorkDirectory(), posix::DriveTable::Detection::OpticalFileSystems);
  // The CD-ROM extension reports D: while an optical file system is
  // mounted, and no CD-ROM drive otherwise; the mount table is read only
  // if a run needs to know.
  drives->SetCdromProbe('D', posix::HostHasOpticalFileSystem);
  return drives;
}

// The machine on this host: its reports go to standard error.
class HostMachine : public Machine {
 public:
  using Machine::Machine;

 protected:
  // Nothing to do if even that fails.
  void WriteStandardError(std::string_view line) override {
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  }
};

}  // namespace

void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, since those below are open.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void EndHostRun() {}

std::unique_ptr<Machine> MakeHostMachine(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  // A closed pipe shows as EPIPE on write, which the display takes quietly
  // (zobrix i game.gb | head -1).
  signal(SIGPIPE, SIG_IGN);
  // Beyond a file size limit a write fails with EFBIG: a write error like
  // that of a full disk, instead of the end of the run.
  signal(SIGXFSZ, SIG_IGN);
  // A terminal that cannot place the cursor gets what a pipe gets, and the
  // page before each wait for a key as well.
  const bool output_is_tty = isatty(STDOUT_FILENO) == 1;
  const bool output_is_terminal = output_is_tty && TerminalPlacesCursor(std::getenv("TERM"));
  posix::InstallSignalGuard(output_is_terminal ? STDOUT_FILENO : -1);

  std::unique_ptr<Display> display;
  std::function<void()> redraw_if_needed;
  if (output_is_terminal) {
    auto terminal = std::make_unique<posix::TerminalDisplay>(
        STDOUT_FILENO, ChooseColourMode(std::getenv("COLORTERM"), std::getenv("NO_COLOR")));
    // The display lives in the machine as long as the keyboard does.
    posix::TerminalDisplay* shown = terminal.get();
    redraw_if_needed = [shown] { shown->RedrawIfNeeded(); };
    display = std::move(terminal);
  } else {
    display =
        std::make_unique<TextDisplay>([channel = posix::OutputChannel(STDOUT_FILENO)](
                                          std::string_view bytes) mutable { channel.Send(bytes); },
                                      output_is_tty ? PageBeforeWait::Write : PageBeforeWait::Hold);
  }

  std::unique_ptr<KeySource> keys;
  if (isatty(STDIN_FILENO) == 1) {
    keys = std::make_unique<posix::TerminalKeyboard>(STDIN_FILENO, std::move(redraw_if_needed));
  } else {
    keys = std::make_unique<posix::StreamKeys>(STDIN_FILENO, std::move(redraw_if_needed));
  }

  return std::make_unique<HostMachine>(
      std::move(arguments), std::make_unique<posix::PosixFileSystem>(MakeHostDriveTable()),
      std::move(display), std::move(keys));
}

}  // namespace zobrix
