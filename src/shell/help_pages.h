// The help pages: one per command and one about the help system.
#pragma once

#include "shell/session.h"

namespace zobrix {

enum class HelpPage {
  Information,
  RemoveHeader,
  AddHeader,
  IpsPatch,
  ChecksumRepair,
  Listing,
  HelpSystem,
  RenameTitle,
};

// Draws the page over the help frame and ends the program.
[[noreturn]] void ShowHelpPage(Session& session, HelpPage page);
// The help command: ResetDisplay, then the help-system page.
[[noreturn]] void ShowHelpIndex(Session& session);

}  // namespace zobrix
