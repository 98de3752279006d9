// The header checksum and the global checksum's sum over an image's bytes.
#include "cartridge/checksums.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zobrix {

namespace {

// The sum of the bytes. On x86-64 one instruction adds up 16 bytes (the
// sum of absolute differences from zero); elsewhere a plain loop, which the
// compiler vectorises as it can.
std::uint32_t SumOfBytes(const std::uint8_t* bytes, std::uint32_t count) {
  std::uint32_t i = 0;
  std::uint32_t sum = 0;
#if defined(__SSE2__)
  __m128i sums = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(block, _mm_setzero_si128()));
  }
  sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums)) +
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#endif
  for (; i < count; ++i) sum += bytes[i];
  return sum;
}

}  // namespace

std::uint8_t ComputeHeaderChecksum(std::span<const std::uint8_t, HeaderChecksumCoverage> covered) {
  std::uint8_t checksum = 0;
  for (const std::uint8_t byte : covered) checksum = static_cast<std::uint8_t>(checksum - byte - 1);
  return checksum;
}

GlobalChecksum::GlobalChecksum(RomKind kind)
    : stored_high_(HeaderShift(kind) + rom_offset::GlobalChecksum), position_(HeaderShift(kind)) {}

void GlobalChecksum::Add(std::span<const std::uint8_t> bytes) {
  const auto length = static_cast<std::uint32_t>(bytes.size());
  sum_ += SumOfBytes(bytes.data(), length);
  for (const std::uint32_t stored : {stored_high_, stored_high_ + 1}) {
    if (stored >= position_ && stored - position_ < length) sum_ -= bytes[stored - position_];
  }
  position_ += length;
}

}  // namespace zobrix
