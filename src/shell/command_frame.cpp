/*
 * The checks a command makes before it works on files: does an argument ask for help, does a file
 * open, may a name or drive be written. Both error screens finish in EndProgram, which cleans up
 * and throws ProgramEnd, so nothing after them runs; a reserved name throws IoError instead. The
 * CD-ROM letter is looked up on first need and kept in the session, 0 standing for none.
 */
#include "shell/command_frame.h"

#include <algorithm>
#include <array>

#include "shell/program_end.h"
#include "shell/screen.h"
#include "text/text_helpers.h"

namespace zobrix {

namespace {

constexpr const char* ReservedNameReason = "the name is reserved for ZOBRIX's own files";

// Held in upper case because the argument is upper-cased before the whole-string comparison:
// "/Help" matches, "/HELPX" does not.
constexpr std::array<std::string_view, 9> HelpSwitches = {"?",     "/?", "-?", "HELP", "/HELP",
                                                          "-HELP", "H",  "/H", "-H"};

}  // namespace

bool IsHelpSwitch(std::string_view argument) {
  return std::find(HelpSwitches.begin(), HelpSwitches.end(), UpperCase(argument)) !=
         HelpSwitches.end();
}

bool AsksForHelp(std::string_view argument) {
  return argument.empty() || IsHelpSwitch(argument);
}

bool FileExists(Machine& machine, const std::string& path) {
  return !path.empty() && machine.files().TryOpenRead(path).has_value();
}

void ShowFileNotFound(Session& session, const std::string& name) {
  Machine& machine = session.machine;
  machine.SetColours(colour::LightGrey, colour::Black);
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  machine.MoveCursor(1, 9);
  machine.SetColours(colour::LightGreen, colour::Black);
  machine.WriteGlyphs("ERROR: File not found '" + UpperCase(name) + "'");
  machine.WriteLine();
  EndProgram(session);
}

void RefuseReservedNames(Machine& machine, std::initializer_list<std::string_view> paths) {
  for (const std::string_view path : paths) {
    const std::string name(path);
    if (!name.empty() && machine.files().IsReservedName(name)) {
      throw IoError(DosError::AccessDenied, name, ReservedNameReason);
    }
  }
}

void FindCdromDriveLetter(Session& session) {
  session.cdrom_drive_letter = 0;
  // Set even when no letter is found, so that a result of 0 is not asked for again.
  session.cdrom_drive_letter_known = true;
  const CdromDrives drives = session.machine.files().QueryCdromDrives();
  // The lowest of the drives that a letter A to Z names.
  const int lowest = std::max(drives.first, 0);
  // First 3 with count 2 gives 'D'; first -1 with count 3 starts at 0 and gives 'A'; first 26
  // leaves the letter 0.
  if (drives.count > 0 && lowest < drives.first + drives.count && lowest < 26) {
    session.cdrom_drive_letter = static_cast<char>('A' + lowest);
  }
}

void CheckNotOnCdrom(Session& session, const std::string& path) {
  Machine& machine = session.machine;
  const std::string expanded = machine.files().ExpandPath(path);
  // A drive that no CD-ROM drive letter can name needs no asking.
  if (expanded.empty() || !machine.files().MayBeCdromDrive(expanded.front())) return;
  // Asked only now: most runs write only where no CD-ROM drive letter can
  // point.
  if (!session.cdrom_drive_letter_known) FindCdromDriveLetter(session);
  // With no CD-ROM drive the letter is 0, which matches no drive letter, so the check passes.
  if (expanded.front() != session.cdrom_drive_letter) return;
  machine.SetColours(colour::LightGreen, colour::Black);
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  machine.MoveCursor(1, 9);
  machine.WriteGlyphs("ERROR: Can't create/modify \"" + UpperCase(path) + "\" on CD-ROM Drive");
  machine.WriteLine();
  EndProgram(session);
}

}  // namespace zobrix
