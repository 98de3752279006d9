// The IPS command (p): applies an IPS patch file to a Game Boy ROM image.
#pragma once

#include "shell/session.h"

namespace zobrix {

// Argument 2 the patch, argument 3 the ROM, argument 4 (optional) the
// output file; without it the patched image replaces the ROM. The whole
// patch is checked before anything is written; a patch that is no IPS
// file or is damaged, and a ROM that is not a plain image, are refused
// with a message and change nothing.
void ApplyIpsPatch(Session& session);

}  // namespace zobrix
