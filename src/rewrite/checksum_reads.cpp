#include "rewrite/checksum_reads.h"

#include <span>
#include <vector>

#include "cartridge/checksums.h"
#include "platform/files/block_reader.h"
#include "platform/files/exact_read.h"
#include "shell/image_read_faults.h"

namespace zobrix {

std::uint16_t ReadStoredGlobalChecksum(File& image, RomKind kind) {
  image.Seek(rom_offset::GlobalChecksum + HeaderShift(kind));
  const std::vector<std::uint8_t> bytes = ReadExactly(image, 2, FileEndsInsideHeaderReason);
  return StoredGlobalChecksum(std::span<const std::uint8_t, 2>(bytes.data(), 2));
}

std::uint16_t ComputeGlobalChecksum(File& image, RomKind kind, const ChecksumProgress& progress) {
  // The size as measured now is the end: bytes appended meanwhile are not
  // part of this sum.
  const std::uint32_t size = image.Size();

  // The file is read in large pieces (a system call costs more than
  // summing a block); progress is still reported after every block, and
  // after a read error for exactly the blocks read before it.
  GlobalChecksum sum(kind);
  image.Seek(sum.position());
  BlockReader blocks(image, ChecksumBlockSize, size);
  while (const auto block = blocks.NextBlock()) {
    sum.Add(*block);
    if (progress) progress(sum.position(), size);
  }
  return sum.Value();
}

}  // namespace zobrix
