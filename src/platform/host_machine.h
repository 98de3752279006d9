// The host machine: POSIX files, the work drive under $XDG_STATE_HOME, the
// terminal (or a pipe) as display and keyboard, signals that restore the
// terminal.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace zobrix {

std::unique_ptr<Machine> MakeHostMachine(int argc, char** argv);

// The work directory: $XDG_STATE_HOME/zobrix, or ~/.local/state/zobrix.
std::string HostWorkDirectory();

}  // namespace zobrix
