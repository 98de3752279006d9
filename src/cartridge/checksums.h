// The global checksum: reading the stored value and computing it over an
// image file.
#pragma once

#include <cstdint>
#include <functional>

#include "cartridge/rom_classification.h"
#include "platform/file.h"

namespace zobrix {

constexpr std::uint32_t ChecksumBlockSize = 2048;

// Called after each block with the file position after it and the file
// size, both in file bytes.
using ChecksumProgress = std::function<void(std::uint32_t position, std::uint32_t size)>;

// The big-endian value at ROM offset 0x014E; fewer than two bytes there is
// a disk read error.
std::uint16_t ReadStoredGlobalChecksum(File& image, RomKind kind);
// The sum modulo 65536 of every byte from HeaderShift to the end of the
// file, leaving out the two stored checksum bytes, read in large pieces;
// the progress runs after every 2048-byte block.
std::uint16_t ComputeGlobalChecksum(File& image, RomKind kind, const ChecksumProgress& progress);

}  // namespace zobrix
