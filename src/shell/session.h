// One run of ZOBRIX: the machine it runs on and the CD-ROM drive letter
// probed at its start. Every command procedure takes it.
#pragma once

#include <functional>
#include <string>

#include "platform/machine.h"

namespace zobrix {

struct Session {
  Machine& machine;
  // The lowest CD-ROM drive letter, or 0 for none; read only by the
  // CD-ROM write guard.
  char cdrom_drive_letter = 0;
  // Asks the CD-ROM extension for the letter above, once, when the guard
  // first meets a path on a drive that could be a CD-ROM drive; nothing
  // once the letter is known.
  std::function<void(Session&)> find_cdrom_drive_letter = nullptr;

  std::string Argument(int n) const { return machine.Argument(n); }
};

}  // namespace zobrix
