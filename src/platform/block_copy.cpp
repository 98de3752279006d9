// The block copy through one piece buffer and a carried block.
#include "platform/block_copy.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace zobrix {

namespace {

// One piece read into the buffer: its bytes, and the error that ended it
// early (the bytes before the failing one still count).
struct ReadPiece {
  std::size_t filled = 0;
  std::exception_ptr failure;
};

ReadPiece ReadInto(File& source, AlignedBuffer& piece, std::uint32_t read_at) {
  ReadPiece got;
  try {
    got.filled = source.Read(piece.data(), static_cast<std::uint32_t>(piece.size()));
  } catch (const IoError&) {
    got.failure = std::current_exception();
    try {
      got.filled = std::min<std::size_t>(source.Position() - read_at, piece.size());
    } catch (const IoError&) {
      got.filled = 0;  // without the file's position none are counted
    }
  }
  return got;
}

// The blocks of one write: whole ones from the start of the carried bytes,
// and a shorter last one where the write ends inside a block.
void RunSteps(std::size_t bytes, std::uint32_t block_size,
              const std::function<void(std::uint32_t)>& step) {
  if (!step) return;
  for (; bytes >= block_size; bytes -= block_size) step(block_size);
  if (bytes > 0) step(static_cast<std::uint32_t>(bytes));
}

// Writes the carried bytes and then `from_piece` bytes of the piece. A
// failing write counts the blocks that reached the file before it throws.
void WriteBlocks(File& destination, const AlignedBuffer& carry, std::size_t carried,
                 const AlignedBuffer& piece, std::size_t from_piece, std::uint32_t block_size,
                 std::uint32_t at, const std::function<void(std::uint32_t)>& step) {
  try {
    if (carried > 0) destination.Write(carry.data(), static_cast<std::uint32_t>(carried));
    if (from_piece > 0) destination.Write(piece.data(), static_cast<std::uint32_t>(from_piece));
  } catch (const IoError&) {
    std::size_t reached = 0;
    try {
      reached = destination.Position() - at;
    } catch (const IoError&) {
      reached = 0;
    }
    RunSteps(reached / block_size * block_size, block_size, step);
    throw;
  }
  RunSteps(carried + from_piece, block_size, step);
}

}  // namespace

void CopyFileBlocks(File& source, File& destination, std::uint32_t block_size, AlignedBuffer& piece,
                    AlignedBuffer& carry, const std::function<void(std::uint32_t copied)>& step) {
  block_size = std::max<std::uint32_t>(block_size, 1);
  std::uint32_t read_at = source.Position();
  std::uint32_t write_at = destination.Position();
  std::size_t carried = 0;  // the start of a block, in carry
  for (;;) {
    const ReadPiece got = ReadInto(source, piece, read_at);
    read_at += static_cast<std::uint32_t>(got.filled);
    const std::size_t bytes = carried + got.filled;
    // A short read ends the block it falls in, as a block read would; an
    // error drops the block it falls in.
    const bool short_read = got.filled < piece.size();
    const std::size_t written =
        short_read && !got.failure ? bytes : bytes / block_size * block_size;
    const std::size_t from_piece = written - std::min(written, carried);
    WriteBlocks(destination, carry, std::min(written, carried), piece, from_piece, block_size,
                write_at, step);
    write_at += static_cast<std::uint32_t>(written);
    if (got.failure) std::rethrow_exception(got.failure);
    if (bytes == 0) return;  // a read that yields nothing ends the copy
    carried = bytes - written;
    std::memcpy(carry.data(), piece.data() + from_piece, carried);
  }
}

}  // namespace zobrix
