// The machine of the host the program is built for: each host (platform/posix,
// platform/windows) defines these in its own host_machine.cpp, and main
// reaches the host only here.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace zobrix {

// Opens the null device on each of standard input, output and error that
// is closed, so that no file the program opens takes its place (a key read
// from a ROM, the page written into a lock file). A closed standard input
// is input that has ended. Call first, before anything opens a file.
void OpenClosedStandardDescriptors();

// The machine of this run: the host's files, display, keyboard and
// signals, with the program's arguments.
std::unique_ptr<Machine> MakeHostMachine(int argc, char** argv);

// The host's last word, once the run's machine has gone (its files
// committed, its reports written, the display restored): on Windows a
// console window of the program's own stays until a key; POSIX has none.
void EndHostRun();

}  // namespace zobrix
