// The frame every command starts with: help switches, the existence test,
// the two error screens and the CD-ROM write guard.
#pragma once

#include <string>
#include <string_view>

#include "shell/session.h"

namespace zobrix {

// True for ?, /?, -?, HELP, /HELP, -HELP, H, /H, -H in any letter case.
bool IsHelpSwitch(std::string_view argument);
// True when the path is not empty and names a file that opens read-only
// (a directory is not a file).
bool FileExists(Machine& machine, const std::string& path);
// The file-not-found screen; ends the program.
[[noreturn]] void ShowFileNotFound(Session& session, const std::string& name);
// True when path is not on the CD-ROM drive; otherwise shows the CD-ROM
// screen and ends the program, so it never returns false.
bool CheckNotOnCdrom(Session& session, const std::string& path);

}  // namespace zobrix
