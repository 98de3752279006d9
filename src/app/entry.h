// The program's entry: dispatch of one command, clean-up.
#pragma once

#include "platform/machine.h"
#include "shell/session.h"

namespace zobrix {

// Runs ZOBRIX on a machine and gives the exit code; every ending, a
// run-time error report included, comes back here.
int RunZobrix(Machine& machine);

}  // namespace zobrix
