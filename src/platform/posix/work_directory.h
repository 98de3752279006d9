// The work drive's directory: made private on first use, and trusted only
// while it stays the user's own.
#pragma once

#include <string>

#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

// Creates the directory (and its missing parents) with mode 0700. Throws
// IoError naming drive C: when it cannot be made, is no directory, belongs
// to another user or may be written by group or others: then nothing of
// the run may be kept there.
void EnsureWorkDirectory(const std::string& directory, SysCalls& sys = SysCalls::Posix());
// The same checks without making anything: false when the directory does
// not exist (a run that writes nothing leaves no directory behind).
bool CheckWorkDirectoryIfPresent(const std::string& directory, SysCalls& sys = SysCalls::Posix());

}  // namespace zobrix::posix
