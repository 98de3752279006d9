// The endings every command shares: the display reset at a command's start,
// the clean-up at every end, and the exception that carries a chosen end
// back to the entry.
#pragma once

#include "shell/session.h"

namespace zobrix {

// Thrown by every ending the program chooses; the entry turns it into the
// process's exit code. Never calls exit() from deep inside.
struct ProgramEnd {
  int exit_code = 0;
};

// 80x25 colour text mode, cleared, light grey on black.
void ResetDisplay(Session& session);
// The clean-up (visible cursor, this run's work file deleted, left-over
// work files of ended runs deleted), then ends the program with exit code 0.
[[noreturn]] void EndProgram(Session& session);

}  // namespace zobrix
