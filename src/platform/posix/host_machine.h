// The host machine: POSIX files, the work drive under $XDG_STATE_HOME, the
// terminal (or a pipe) as display and keyboard, signals that restore the
// terminal.
#pragma once

#include <string>

#include "platform/host_machine.h"

namespace zobrix::posix {

// The work directory: $XDG_STATE_HOME/zobrix, or ~/.local/state/zobrix.
std::string HostWorkDirectory();

}  // namespace zobrix::posix
