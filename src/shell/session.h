// One run of ZOBRIX: the machine it runs on and the CD-ROM drive letter
// probed at its start. Every command procedure takes it.
#pragma once

#include <string>

#include "platform/machine.h"

namespace zobrix {

struct Session {
  Machine& machine;
  // The lowest CD-ROM drive letter, or 0 for none; read only by the
  // CD-ROM write guard.
  char cdrom_drive_letter = 0;

  std::string Argument(int n) const { return machine.Argument(n); }
};

}  // namespace zobrix
