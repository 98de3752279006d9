// The frame every command starts with: help switches, the existence test,
// the two error screens and the CD-ROM write guard.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "shell/help_pages.h"
#include "shell/program_end.h"
#include "shell/session.h"

namespace zobrix {

// True for ?, /?, -?, HELP, /HELP, -HELP, H, /H, -H in any letter case.
bool IsHelpSwitch(std::string_view argument);
// True for an empty argument or a help switch.
bool AsksForHelp(std::string_view argument);
// True when the path is not empty and names a file that opens read-only
// (a directory is not a file).
bool FileExists(Machine& machine, const std::string& path);
// The file-not-found screen; ends the program.
[[noreturn]] void ShowFileNotFound(Session& session, const std::string& name);
// Sets the session's CD-ROM drive letter from the CD-ROM extension.
void FindCdromDriveLetter(Session& session);
// Shows the CD-ROM screen and ends the program when path is on the CD-ROM
// drive (the letter asked for the first time a path may lie on it);
// otherwise does nothing.
void CheckNotOnCdrom(Session& session, const std::string& path);

// Ends the run with run-time error 5 naming the first of the paths that
// names one of the program's own files on the work drive (a work file, a
// run's lock): what a user names is never taken for one of them, nor
// written under such a name, where a later clean-up would delete it.
void RefuseReservedNames(Machine& machine, std::initializer_list<std::string_view> paths);

// How every command on a file starts: its help page when wants_help, else
// the file that open gives (an optional); the file-not-found screen naming
// path when there is none; then the display reset. Returns the file.
template <typename Open>
auto StartCommand(Session& session, bool wants_help, HelpPage page, const std::string& path,
                  Open&& open) {
  if (wants_help) ShowHelpPage(session, page);
  auto file = std::forward<Open>(open)();
  if (!file) ShowFileNotFound(session, path);
  ResetDisplay(session);
  return std::move(*file);
}

}  // namespace zobrix
