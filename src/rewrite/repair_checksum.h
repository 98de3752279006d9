// The checksum repair command (c): recomputes the global checksum and
// writes a repaired copy when the stored value is wrong.
#pragma once

#include "shell/session.h"

namespace zobrix {

// Checks the image named by argument 2; a wrong checksum is repaired into
// argument 3 when it is given, else into the input itself.
void RepairChecksum(Session& session);

}  // namespace zobrix
