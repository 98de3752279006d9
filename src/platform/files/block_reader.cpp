// Block-by-block and positioned reads over large page-aligned pieces.
#include "platform/files/block_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zobrix {

std::size_t BytesDoneSince(File& file, std::uint32_t start) {
  try {
    // The subtraction is unsigned, so a position before start would wrap to a huge count; callers
    // in this file clamp the result to the size they asked for.
    return file.Position() - start;
  } catch (const IoError&) {
    return 0;
  }
}

PieceRead ReadPiece(File& file, std::uint8_t* into, std::size_t size, std::uint32_t read_at) {
  PieceRead got;
  try {
    got.filled = file.Read(into, static_cast<std::uint32_t>(size));
  } catch (const IoError&) {
    // The error is kept rather than thrown, so that the caller can first use the bytes that
    // arrived before it.
    got.failure = std::current_exception();
    got.filled = std::min(BytesDoneSince(file, read_at), size);
  }
  return got;
}

BlockReader::BlockReader(File& file, std::uint32_t block_size, std::optional<std::uint32_t> end,
                         std::size_t piece_size)
    : file_(file),
      block_size_(std::max<std::uint32_t>(block_size, 1)),
      end_(end),
      piece_(std::max(piece_size, block_size_)),
      carried_(block_size_),
      position_(file.Position()),
      read_at_(position_) {}

std::optional<std::span<const std::uint8_t>> BlockReader::NextBlock() {
  for (;;) {
    const std::size_t left = filled_ - taken_;
    if (left >= block_size_) return TakeFromPiece(block_size_);
    // A block read would have met the failing byte inside this block.
    if (failure_) std::rethrow_exception(failure_);
    // A short piece means its tail can't be completed, so the tail goes out as a short block. With
    // no tail and no end reached, the loop reads again.
    if (ended_short_ && left > 0) return TakeFromPiece(left);
    if (ended_short_ && AtEnd()) return std::nullopt;
    if (left > 0) return CarryAcross(left);
    if (!ReadPiece()) return std::nullopt;
  }
}

std::span<const std::uint8_t> BlockReader::TakeFromPiece(std::size_t count) {
  const std::span<const std::uint8_t> block(piece_.data() + taken_, count);
  taken_ += count;
  position_ += static_cast<std::uint32_t>(count);
  return block;
}

// With 8192-byte pieces and 3000-byte blocks, two blocks leave 2192 bytes; the next piece gives
// 808 and its own blocks start at offset 808.
std::optional<std::span<const std::uint8_t>> BlockReader::CarryAcross(std::size_t left) {
  // The tail must be saved first, because the next read overwrites the piece.
  std::memcpy(carried_.data(), piece_.data() + taken_, left);
  ReadPiece();
  const std::size_t more = std::min(block_size_ - left, filled_);
  // An error beyond this block stays in failure_ for a later NextBlock to throw.
  if (failure_ && left + more < block_size_) std::rethrow_exception(failure_);
  std::memcpy(carried_.data() + left, piece_.data(), more);
  taken_ = more;
  position_ += static_cast<std::uint32_t>(left + more);
  return std::span<const std::uint8_t>(carried_.data(), left + more);
}

bool BlockReader::ReadPiece() {
  filled_ = 0;
  taken_ = 0;
  std::size_t wanted = piece_.size();
  // An end already passed gives 0 instead of wrapping round.
  if (end_) wanted = std::min<std::size_t>(wanted, *end_ > read_at_ ? *end_ - read_at_ : 0);
  if (wanted > 0) {
    PieceRead got = zobrix::ReadPiece(file_, piece_.data(), wanted, read_at_);
    filled_ = got.filled;
    failure_ = std::move(got.failure);
  }
  read_at_ += static_cast<std::uint32_t>(filled_);
  ended_short_ = filled_ < wanted || AtEnd();
  // A failure counts as progress, so that NextBlock loops once more and throws it.
  return filled_ > 0 || failure_;
}

WindowedReader::WindowedReader(File& file, std::size_t window_size)
    : file_(file), window_(window_size), position_(file.Position()) {}

std::uint32_t WindowedReader::Read(void* buffer, std::uint32_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    if (direct_) return done + ReadDirectly(bytes + done, count - done);
    if (!InWindow() && !FillWindow()) break;
    // A failed fill also returns true, having set direct_; the window is empty then, so the loop
    // must turn to the direct read.
    if (direct_) continue;
    const std::uint32_t offset = position_ - window_start_;
    const std::uint32_t n = std::min(count - done, window_filled_ - offset);
    std::memcpy(bytes + done, window_.data() + offset, n);
    done += n;
    position_ += n;
  }
  return done;
}

bool WindowedReader::FillWindow() {
  window_start_ = position_;
  window_filled_ = 0;
  try {
    // Seek moves only position_, so the file may stand elsewhere.
    file_.Seek(position_);
    window_filled_ = file_.Read(window_.data(), static_cast<std::uint32_t>(window_.size()));
  } catch (const IoError&) {
    window_filled_ = 0;
    direct_ = true;
    return true;
  }
  return window_filled_ > 0;
}

std::uint32_t WindowedReader::ReadDirectly(std::uint8_t* bytes, std::uint32_t count) {
  file_.Seek(position_);
  const std::uint32_t got = file_.Read(bytes, count);
  // Reached only when the read didn't throw, so after an error the reader still stands where that
  // read began.
  position_ += got;
  return got;
}

}  // namespace zobrix
