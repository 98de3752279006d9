// The listing command: the sorted table of a directory's ROM images in ZOBLIST.DOC.
#pragma once

#include "shell/session.h"

namespace zobrix {

// Reads argument 2 (the directory; empty for the current one). Returns
// after the listing is written, or ends the program itself.
void CreateListing(Session& session);

}  // namespace zobrix
