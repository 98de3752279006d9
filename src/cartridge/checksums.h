// The checksums of the cartridge header: the header checksum of its bytes,
// and the global checksum, read and computed over an image file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "cartridge/rom_classification.h"
#include "platform/file.h"

namespace zobrix {

constexpr std::uint32_t ChecksumBlockSize = 2048;

// Called after each block with the file position after it and the file
// size, both in file bytes.
using ChecksumProgress = std::function<void(std::uint32_t position, std::uint32_t size)>;

// The header checksum covers ROM offsets 0x0134 to 0x014C: from the title
// up to the byte before the checksum at 0x014D.
constexpr std::uint32_t HeaderChecksumStart = rom_offset::Title;
constexpr std::uint32_t HeaderChecksumCoverage = rom_offset::HeaderChecksum - rom_offset::Title;

// The header checksum the console's boot check expects for the covered
// bytes: starting from 0, each byte b gives x - b - 1, modulo 256.
std::uint8_t ComputeHeaderChecksum(std::span<const std::uint8_t, HeaderChecksumCoverage> covered);

// The big-endian value at ROM offset 0x014E; fewer than two bytes there is
// a disk read error.
std::uint16_t ReadStoredGlobalChecksum(File& image, RomKind kind);
// The sum modulo 65536 of every byte from HeaderShift to the end of the
// file, leaving out the two stored checksum bytes, read in large pieces;
// the progress runs after every 2048-byte block.
std::uint16_t ComputeGlobalChecksum(File& image, RomKind kind, const ChecksumProgress& progress);

}  // namespace zobrix
