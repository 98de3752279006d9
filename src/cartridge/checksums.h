// The checksums of the cartridge header: the header checksum of its bytes,
// the stored global checksum, and the global checksum summed over an
// image's bytes as they come, block by block.
#pragma once

#include <cstdint>
#include <span>

#include "cartridge/rom_classification.h"

namespace zobrix {

// The header checksum covers ROM offsets 0x0134 to 0x014C: from the title
// up to the byte before the checksum at 0x014D.
constexpr std::uint32_t HeaderChecksumStart = rom_offset::Title;
constexpr std::uint32_t HeaderChecksumCoverage = rom_offset::HeaderChecksum - rom_offset::Title;

// The header checksum the console's boot check expects for the covered
// bytes: starting from 0, each byte b gives x - b - 1, modulo 256.
std::uint8_t ComputeHeaderChecksum(std::span<const std::uint8_t, HeaderChecksumCoverage> covered);

// The global checksum as stored at ROM offset 0x014E: big-endian.
constexpr std::uint16_t StoredGlobalChecksum(std::span<const std::uint8_t, 2> bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// The sum modulo 65536 of every byte from HeaderShift to the end of the
// file, leaving out the two stored checksum bytes. The bytes are added in
// file order, in pieces of any length, so that the image need never be
// held whole.
class GlobalChecksum {
 public:
  explicit GlobalChecksum(RomKind kind);

  // Adds the bytes that follow those added before; the first piece starts
  // at file offset HeaderShift(kind).
  void Add(std::span<const std::uint8_t> bytes);

  // The file offset behind the bytes added so far.
  std::uint32_t position() const { return position_; }
  std::uint16_t Value() const { return static_cast<std::uint16_t>(sum_); }

 private:
  std::uint32_t stored_high_;  // file offsets of the stored value's bytes
  std::uint32_t position_;
  std::uint32_t sum_ = 0;  // modulo 65536 at the end; wrapping is harmless
};

}  // namespace zobrix
