// What a terminal or console gets on the way out, in bytes a signal or
// control handler may write: no heap, no locale.
#pragma once

#include <cstddef>

namespace zobrix {

// Colours reset, cursor shown, line wrap back on.
constexpr char TerminalRestoreBytes[] = "\x1b[0m\x1b[?25h\x1b[?7h";

// Writes "\x1b[<row>H\r\n", the start of the line below the row, to out
// (room for 16 bytes) and returns its length.
std::size_t AppendLeaveMove(char* out, int row);

}  // namespace zobrix
