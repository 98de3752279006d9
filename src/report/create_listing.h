// The listing command: surveys a directory and writes the sorted table of
// its Game Boy ROM images to ZOBLIST.DOC.
#pragma once

#include "shell/session.h"

namespace zobrix {

// Reads argument 2 (the directory; empty for the current one). Returns
// after the listing is written, or ends the program itself.
void CreateListing(Session& session);

}  // namespace zobrix
