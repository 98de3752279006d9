// The block copy through one buffer of whole blocks.
#include "platform/block_copy.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace zobrix {

namespace {

// One piece read into the buffer: its bytes, and the error that ended it
// early (the bytes before the failing one still count).
struct ReadPiece {
  std::size_t filled = 0;
  std::exception_ptr failure;
};

ReadPiece ReadInto(File& source, std::uint8_t* into, std::size_t size, std::uint32_t read_at) {
  ReadPiece got;
  try {
    got.filled = source.Read(into, static_cast<std::uint32_t>(size));
  } catch (const IoError&) {
    got.failure = std::current_exception();
    try {
      got.filled = std::min<std::size_t>(source.Position() - read_at, size);
    } catch (const IoError&) {
      got.filled = 0;  // without the file's position none are counted
    }
  }
  return got;
}

// The blocks of `bytes` written bytes: whole ones, and a shorter last one.
void RunSteps(std::size_t bytes, std::uint32_t block_size,
              const std::function<void(std::uint32_t)>& step) {
  if (!step) return;
  for (; bytes >= block_size; bytes -= block_size) step(block_size);
  if (bytes > 0) step(static_cast<std::uint32_t>(bytes));
}

// Writes the bytes; a failing write counts the whole blocks that reached
// the file before it throws.
void WriteBlocks(File& destination, const std::uint8_t* bytes, std::size_t count,
                 std::uint32_t block_size, std::uint32_t at,
                 const std::function<void(std::uint32_t)>& step) {
  try {
    if (count > 0) destination.Write(bytes, static_cast<std::uint32_t>(count));
  } catch (const IoError&) {
    std::size_t reached = 0;
    try {
      reached = destination.Position() - at;
    } catch (const IoError&) {
      reached = 0;
    }
    RunSteps(std::min(reached, count) / block_size * block_size, block_size, step);
    throw;
  }
  RunSteps(count, block_size, step);
}

}  // namespace

void CopyFileBlocks(File& source, File& destination, std::uint32_t block_size,
                    AlignedBuffer& buffer, const std::function<void(std::uint32_t copied)>& step) {
  block_size = std::max<std::uint32_t>(block_size, 1);
  std::optional<AlignedBuffer> own;
  if (buffer.size() < block_size) own.emplace(block_size);
  AlignedBuffer& piece = own ? *own : buffer;
  const std::size_t piece_size = piece.size() / block_size * block_size;
  std::uint32_t read_at = source.Position();
  std::uint32_t write_at = destination.Position();
  for (;;) {
    const ReadPiece got = ReadInto(source, piece.data(), piece_size, read_at);
    read_at += static_cast<std::uint32_t>(got.filled);
    // An error drops the block it falls in; a short read ends the last
    // block where it ends, as a block read would.
    const std::size_t count = got.failure ? got.filled / block_size * block_size : got.filled;
    WriteBlocks(destination, piece.data(), count, block_size, write_at, step);
    write_at += static_cast<std::uint32_t>(count);
    if (got.failure) std::rethrow_exception(got.failure);
    if (got.filled == 0) return;  // a read that yields nothing ends the copy
  }
}

}  // namespace zobrix
