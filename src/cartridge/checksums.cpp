// The header checksum, and reading the stored global checksum and computing
// it over an image file.
#include "cartridge/checksums.h"

#include <algorithm>
#include <array>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zobrix {

namespace {

// How many checksum blocks one read brings in.
constexpr std::uint32_t ChecksumReadBlocks = 8;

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

// Reads up to wanted bytes at position. When the read fails, a read block
// by block would have stopped at the same byte with every whole block
// before it reported: those reports are made before the error goes on.
std::uint32_t ReadReporting(File& image, std::vector<std::uint8_t>& buffer, std::uint32_t wanted,
                            std::uint32_t position, std::uint32_t size,
                            const ChecksumProgress& progress) {
  try {
    return image.Read(buffer.data(), wanted);
  } catch (const IoError&) {
    std::uint32_t got = 0;
    try {
      got = image.Position() - position;
    } catch (const IoError&) {
      // Without a position nothing more is reported.
    }
    for (std::uint32_t block = ChecksumBlockSize; block <= got && block <= wanted;
         block += ChecksumBlockSize) {
      if (progress) progress(position + block, size);
    }
    throw;
  }
}

}  // namespace

std::uint8_t ComputeHeaderChecksum(std::span<const std::uint8_t, HeaderChecksumCoverage> covered) {
  std::uint8_t checksum = 0;
  for (const std::uint8_t byte : covered) checksum = static_cast<std::uint8_t>(checksum - byte - 1);
  return checksum;
}

std::uint16_t ReadStoredGlobalChecksum(File& image, RomKind kind) {
  std::array<std::uint8_t, 2> bytes{};
  image.Seek(rom_offset::GlobalChecksum + HeaderShift(kind));
  if (image.Read(bytes.data(), 2) != 2) {
    throw IoError(DosError::DiskReadError, image.path(),
                  "the file ends before the stored global checksum");
  }
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::uint16_t ComputeGlobalChecksum(File& image, RomKind kind, const ChecksumProgress& progress) {
  const std::uint32_t start = HeaderShift(kind);
  const std::uint32_t stored_high = start + rom_offset::GlobalChecksum;
  const std::uint32_t stored_low = stored_high + 1;
  // The size as measured now is the end: bytes appended meanwhile are not
  // part of this sum.
  const std::uint32_t size = image.Size();

  // The file is read many blocks at a time (a system call costs more than
  // summing a block); progress is still reported after every block.
  std::vector<std::uint8_t> buffer(ChecksumReadBlocks * ChecksumBlockSize);
  std::uint32_t sum = 0;  // modulo 65536 at the end; wrapping is harmless
  std::uint32_t position = start;
  image.Seek(position);
  while (position < size) {
    const std::uint32_t wanted =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(buffer.size()), size - position);
    const std::uint32_t count = ReadReporting(image, buffer, wanted, position, size, progress);
    if (count == 0) break;
    for (std::uint32_t block = 0; block < count; block += ChecksumBlockSize) {
      const std::uint32_t length = std::min(ChecksumBlockSize, count - block);
      sum += SumOfBytes(buffer.data() + block, length);
      const std::uint32_t block_start = position + block;
      for (const std::uint32_t stored : {stored_high, stored_low}) {
        if (stored >= block_start && stored - block_start < length) {
          sum -= buffer[stored - position];
        }
      }
      if (progress) progress(block_start + length, size);
    }
    position += count;
  }
  return static_cast<std::uint16_t>(sum);
}

}  // namespace zobrix
