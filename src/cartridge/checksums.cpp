// The header checksum, and reading the stored global checksum and computing
// it over an image file.
#include "cartridge/checksums.h"

#include <vector>

#include "platform/block_reader.h"
#include "platform/exact_read.h"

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

std::uint16_t ReadStoredGlobalChecksum(File& image, RomKind kind) {
  image.Seek(rom_offset::GlobalChecksum + HeaderShift(kind));
  const std::vector<std::uint8_t> bytes = ReadExactly(image, 2, FileEndsInsideHeaderReason);
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::uint16_t ComputeGlobalChecksum(File& image, RomKind kind, const ChecksumProgress& progress) {
  const std::uint32_t start = HeaderShift(kind);
  const std::uint32_t stored_high = start + rom_offset::GlobalChecksum;
  const std::uint32_t stored_low = stored_high + 1;
  // The size as measured now is the end: bytes appended meanwhile are not
  // part of this sum.
  const std::uint32_t size = image.Size();

  // The file is read in large pieces (a system call costs more than
  // summing a block); progress is still reported after every block, and
  // after a read error for exactly the blocks read before it.
  std::uint32_t sum = 0;  // modulo 65536 at the end; wrapping is harmless
  std::uint32_t position = start;
  image.Seek(position);
  BlockReader blocks(image, ChecksumBlockSize, size);
  while (const auto block = blocks.NextBlock()) {
    const auto length = static_cast<std::uint32_t>(block->size());
    sum += SumOfBytes(block->data(), length);
    for (const std::uint32_t stored : {stored_high, stored_low}) {
      if (stored >= position && stored - position < length) sum -= (*block)[stored - position];
    }
    position += length;
    if (progress) progress(position, size);
  }
  return static_cast<std::uint16_t>(sum);
}

}  // namespace zobrix
