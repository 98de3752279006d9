// Reading the stored global checksum and computing it over an image file.
#include "cartridge/checksums.h"

#include <algorithm>
#include <array>

namespace zobrix {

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

  std::array<std::uint8_t, ChecksumBlockSize> buffer;
  std::uint16_t sum = 0;
  std::uint32_t position = start;
  image.Seek(position);
  while (position < size) {
    const std::uint32_t wanted = std::min<std::uint32_t>(ChecksumBlockSize, size - position);
    const std::uint32_t count = image.Read(buffer.data(), wanted);
    if (count == 0) break;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t offset = position + i;
      if (offset == stored_high || offset == stored_low) continue;
      sum = static_cast<std::uint16_t>(sum + buffer[i]);
    }
    position += count;
    if (progress) progress(position, size);
  }
  return sum;
}

}  // namespace zobrix
