// Reading a file in large page-aligned pieces: block by block for loops
// that step a meter per block, and at any position for streams that seek.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>

#include "platform/files/aligned_buffer.h"
#include "platform/files/file.h"

namespace zobrix {

// The bytes that a failed read or write did before it failed: how far it
// moved the file past start; none when the file cannot tell its position.
std::size_t BytesDoneSince(File& file, std::uint32_t start);

// One piece read from read_at: its bytes, and the error that ended it
// early (the bytes before the failing one still count).
struct PieceRead {
  std::size_t filled = 0;
  std::exception_ptr failure;
};
PieceRead ReadPiece(File& file, std::uint8_t* into, std::size_t size, std::uint32_t read_at);

// Hands out a file in consecutive blocks of one size, exactly as a loop of
// block reads would read them, while it reads the file in large pieces.
// A block is short only where the file (or the given end) comes first;
// after a short block the next call reads again, as a block read would.
// When a read fails, every whole block before the failing byte is handed
// out first, and then the IoError of the read is thrown: whatever steps
// once per block stands where a block-by-block loop would have left it.
class BlockReader {
 public:
  static constexpr std::size_t DefaultPieceSize = 128 * 1024;

  // Reads from the file's current position. With an end, nothing at or
  // beyond it is read. The piece size is rounded up to whole pages and to
  // at least one block.
  BlockReader(File& file, std::uint32_t block_size, std::optional<std::uint32_t> end = std::nullopt,
              std::size_t piece_size = DefaultPieceSize);

  // The next block, valid until the next call; nothing once a read yields
  // no bytes or the end is reached.
  std::optional<std::span<const std::uint8_t>> NextBlock();
  // The file position behind the last block handed out.
  std::uint32_t Position() const { return position_; }

 private:
  std::span<const std::uint8_t> TakeFromPiece(std::size_t count);
  // The left bytes at the piece's tail start a block that the next piece
  // completes.
  std::optional<std::span<const std::uint8_t>> CarryAcross(std::size_t left);
  // Reads the next piece; false when it brought neither bytes nor an error.
  bool ReadPiece();
  bool AtEnd() const { return end_ && read_at_ >= *end_; }

  File& file_;
  std::size_t block_size_;
  std::optional<std::uint32_t> end_;
  AlignedBuffer piece_;
  AlignedBuffer carried_;       // a block that spans two pieces
  std::size_t filled_ = 0;      // bytes of the piece that were read
  std::size_t taken_ = 0;       // bytes of the piece handed out
  bool ended_short_ = false;    // the last piece read stopped before its size
  std::uint32_t position_;      // behind the last block handed out
  std::uint32_t read_at_;       // where the next piece read starts
  std::exception_ptr failure_;  // the error that ended the piece
};

// Reads of any size at any position, served from a read-ahead window. A
// read error while reading ahead may lie beyond the bytes asked for: from
// then on every read asks the file for exactly its bytes, so that an error
// ends the caller where a read of just those bytes would.
class WindowedReader {
 public:
  static constexpr std::size_t DefaultWindowSize = 128 * 1024;

  // Starts at the file's current position; the window size is rounded up
  // to whole pages.
  explicit WindowedReader(File& file, std::size_t window_size = DefaultWindowSize);

  std::uint32_t Size() { return file_.Size(); }
  std::uint32_t Position() const { return position_; }
  // Moves the reader only; the file is asked when a read needs it.
  void Seek(std::uint32_t position) { position_ = position; }
  // Up to count bytes; fewer only at the end of the file, as File::Read.
  std::uint32_t Read(void* buffer, std::uint32_t count);
  // Puts the file where the reader stands, for a copy that reads the file
  // itself.
  void SyncFilePosition() { file_.Seek(position_); }

 private:
  bool InWindow() const {
    return position_ >= window_start_ && position_ - window_start_ < window_filled_;
  }
  // False at the end of the file.
  bool FillWindow();
  std::uint32_t ReadDirectly(std::uint8_t* bytes, std::uint32_t count);

  File& file_;
  AlignedBuffer window_;
  std::uint32_t window_start_ = 0;
  std::uint32_t window_filled_ = 0;
  std::uint32_t position_;
  bool direct_ = false;
};

}  // namespace zobrix
