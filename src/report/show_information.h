// The information command: one image's cartridge header on a full screen.
#pragma once

#include "shell/session.h"

namespace zobrix {

// The command i: help page, or the information screen for argument 2;
// ends the program.
void ShowInformation(Session& session);

}  // namespace zobrix
