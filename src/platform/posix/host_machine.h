// The host machine: POSIX files, the work drive under $XDG_STATE_HOME, the
// terminal (or a pipe) as display and keyboard, signals that restore the
// terminal.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace zobrix {

// Opens the null device on each of standard input, output and error that
// is closed, so that no file the program opens takes its place (a key read
// from a ROM, the page written into a lock file). A closed standard input
// is input that has ended. Call first, before anything opens a file.
void OpenClosedStandardDescriptors();

std::unique_ptr<Machine> MakeHostMachine(int argc, char** argv);

// The work directory: $XDG_STATE_HOME/zobrix, or ~/.local/state/zobrix.
std::string HostWorkDirectory();

}  // namespace zobrix
