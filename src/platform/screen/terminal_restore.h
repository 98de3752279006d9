// What a terminal or console gets on the way out, in bytes a signal or
// control handler may write: no heap, no locale.
#pragma once

#include <cstddef>

namespace zobrix {

// Colours reset, cursor shown, line wrap back on.
constexpr char TerminalRestoreBytes[] = "\x1b[0m\x1b[?25h\x1b[?7h";

// Room for the restore bytes and the leave move.
constexpr std::size_t RestoreBytesCapacity = sizeof TerminalRestoreBytes + 16;

// Writes the restore bytes to out, then with row > 0 "\x1b[<row>H\r\n", the
// start of the line below the row; returns their length.
std::size_t BuildRestoreBytes(char (&out)[RestoreBytesCapacity], int row);

}  // namespace zobrix
