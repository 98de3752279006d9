// The rename command (e): edits the 16-byte title in the cartridge header
// on screen and writes the image back with the new title.
#pragma once

#include "shell/session.h"

namespace zobrix {

// Edits the title of the image named by argument 2; Enter rewrites the
// file, Esc leaves it untouched. A third argument is ignored.
void RenameRomTitle(Session& session);

}  // namespace zobrix
