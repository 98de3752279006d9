// One run of ZOBRIX: the machine it runs on and the CD-ROM drive letter
// probed at its start. Every command procedure takes it.
#pragma once

#include <string>

#include "platform/machine.h"

namespace zobrix {

struct Session {
  Machine& machine;
  // The lowest CD-ROM drive letter, or 0 for none; read only by the
  // CD-ROM write guard, which asks the CD-ROM extension for it once, when
  // it first meets a path on a drive that could be a CD-ROM drive.
  char cdrom_drive_letter = 0;
  bool cdrom_drive_letter_known = false;

  std::string Argument(int n) const { return machine.Argument(n); }
};

}  // namespace zobrix
