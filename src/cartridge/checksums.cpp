#include "cartridge/checksums.h"

namespace zobrix {

std::uint8_t ComputeHeaderChecksum(std::span<const std::uint8_t, HeaderChecksumCoverage> covered) {
  std::uint8_t checksum = 0;
  for (const std::uint8_t byte : covered) checksum = static_cast<std::uint8_t>(checksum - byte - 1);
  return checksum;
}

GlobalChecksum::GlobalChecksum(RomKind kind)
    : stored_high_(HeaderShift(kind) + rom_offset::GlobalChecksum), position_(HeaderShift(kind)) {}

void GlobalChecksum::Add(std::span<const std::uint8_t> bytes) {
  const auto length = static_cast<std::uint32_t>(bytes.size());
  // The sum modulo 65536, the checksum's own arithmetic. Summed in 16 bits,
  // the plain loop is vectorised by the compiler to about two additions per
  // 16 bytes.
  std::uint16_t sum = 0;
  for (const std::uint8_t byte : bytes) sum = static_cast<std::uint16_t>(sum + byte);
  sum_ += sum;
  for (const std::uint32_t stored : {stored_high_, stored_high_ + 1}) {
    if (stored >= position_ && stored - position_ < length) sum_ -= bytes[stored - position_];
  }
  position_ += length;
}

}  // namespace zobrix
