// The block copy through one buffer, in pieces aligned in the destination.
#include "platform/files/block_copy.h"

#include <algorithm>
#include <exception>

#include "platform/files/block_reader.h"

namespace zobrix {

namespace {

using Step = std::function<void(std::uint32_t)>;

// A copy's count: the bytes written since it began, and the bytes of the
// whole blocks among them that the steps have counted.
struct CopyCount {
  std::uint32_t start = 0;  // the destination's position when it began
  std::uint64_t written = 0;
  std::uint64_t counted = 0;
};

// A step for every block that the written bytes have completed.
void StepWholeBlocks(CopyCount& count, std::uint32_t block_size, const Step& step) {
  while (count.counted + block_size <= count.written) {
    count.counted += block_size;
    if (step) step(block_size);
  }
}

// Writes the bytes and counts the blocks they complete; a failing write
// counts the whole blocks that reached the file before it throws.
void WriteCounted(File& destination, const std::uint8_t* bytes, std::size_t size,
                  std::uint32_t block_size, CopyCount& count, const Step& step) {
  try {
    if (size > 0) destination.Write(bytes, static_cast<std::uint32_t>(size));
  } catch (const IoError&) {
    const auto written_at = static_cast<std::uint32_t>(count.start + count.written);
    count.written += std::min(BytesDoneSince(destination, written_at), size);
    StepWholeBlocks(count, block_size, step);
    throw;
  }
  count.written += size;
  StepWholeBlocks(count, block_size, step);
}

// After a failed read, only the whole blocks before the failing byte stay
// in the destination, as a copy block by block leaves them: the bytes read
// up to that block are written, or, where the failing byte lies in a block
// that the piece before began, that block's first part is cut off again.
void KeepWholeBlocks(File& destination, const std::uint8_t* bytes, std::size_t filled,
                     std::uint32_t block_size, CopyCount& count, const Step& step) {
  const std::uint64_t whole = (count.written + filled) / block_size * block_size;
  if (whole >= count.written) {
    WriteCounted(destination, bytes, static_cast<std::size_t>(whole - count.written), block_size,
                 count, step);
    return;
  }
  try {
    destination.Seek(count.start + static_cast<std::uint32_t>(whole));
    destination.Truncate();
    count.written = whole;
  } catch (const IoError&) {
    // The read error is the one to report; the destination is dropped.
  }
}

}  // namespace

void CopyFileBlocks(File& source, File& destination, std::uint32_t block_size,
                    AlignedBuffer& buffer, const std::function<void(std::uint32_t copied)>& step) {
  block_size = std::max<std::uint32_t>(block_size, 1);
  const std::size_t piece_size = buffer.size();
  CopyCount count;
  count.start = destination.Position();
  std::uint32_t read_at = source.Position();
  for (;;) {
    // Pieces end on the destination's piece boundaries, so that every
    // write after the first begins on one: the system then fills whole
    // pages of the file, a good deal faster than pieces that straddle them.
    const std::size_t wanted = piece_size - (count.start + count.written) % piece_size;
    const PieceRead got = ReadPiece(source, buffer.data(), wanted, read_at);
    read_at += static_cast<std::uint32_t>(got.filled);
    if (got.failure) {
      KeepWholeBlocks(destination, buffer.data(), got.filled, block_size, count, step);
      std::rethrow_exception(got.failure);
    }
    if (got.filled == 0) break;  // a read that yields nothing ends the copy
    WriteCounted(destination, buffer.data(), got.filled, block_size, count, step);
  }
  // A short last block ends where the file ends, as a block read ends it.
  if (count.written > count.counted && step) {
    step(static_cast<std::uint32_t>(count.written - count.counted));
  }
}

}  // namespace zobrix
