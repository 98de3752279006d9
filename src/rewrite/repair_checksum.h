// The checksum repair command (c): recomputes the global checksum and
// writes a repaired copy when the stored value is wrong.
#pragma once

#include <cstdint>
#include <functional>

#include "cartridge/rom_classification.h"
#include "platform/files/file.h"
#include "shell/session.h"

namespace zobrix {

// Called after each block with the file position after it and the file
// size, both in file bytes.
using ChecksumProgress = std::function<void(std::uint32_t position, std::uint32_t size)>;

// The big-endian value at ROM offset 0x014E; fewer than two bytes there is
// a disk read error.
std::uint16_t ReadStoredGlobalChecksum(File& image, RomKind kind);
// The global checksum of the image file, read in large pieces; the
// progress runs after every 2048-byte block.
std::uint16_t ComputeGlobalChecksum(File& image, RomKind kind, const ChecksumProgress& progress);

// Checks the image named by argument 2; a wrong checksum is repaired into
// argument 3 when it is given, else into the input itself.
void RepairChecksum(Session& session);

}  // namespace zobrix
