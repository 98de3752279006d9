// The checksum repair command (c): recomputes the global checksum and
// writes a repaired copy when the stored value is wrong.
#pragma once

#include <cstdint>
#include <string>

#include "shell/session.h"

namespace zobrix {

// Four upper-case hexadecimal digits, most significant first, leading
// zeros kept.
std::string WordToHex(std::uint16_t value);

// position / size * 100 with one decimal, halves away from zero,
// right-aligned in six characters (" 100.0"): the progress report.
std::string FormatPercent(std::uint32_t position, std::uint32_t size);

// Checks the image named by argument 2; a wrong checksum is repaired into
// argument 3 when it is given, else into the input itself.
void RepairChecksum(Session& session);

}  // namespace zobrix
