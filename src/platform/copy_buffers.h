// The buffers of a run's block copies, kept from one copy pass to the next.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/aligned_buffer.h"

namespace zobrix {

// A fresh buffer costs a page fault for every page the first pass through
// it touches, which for a small image is much of the copy's time. A run
// copies an image twice (into the work file, then back); with these kept,
// the second copy reuses the pages the first one touched.
class CopyBuffers {
 public:
  static constexpr std::size_t PieceSize = 128 * 1024;

  // The buffer that pieces of the source are read into and written from.
  AlignedBuffer& Piece() { return Made(piece_, PieceSize); }
  // Room for one block that spans two pieces.
  AlignedBuffer& Carry(std::size_t block_size) { return Made(carry_, block_size); }

 private:
  static AlignedBuffer& Made(std::optional<AlignedBuffer>& buffer, std::size_t size) {
    if (!buffer || buffer->size() < size) buffer.emplace(size);
    return *buffer;
  }

  std::optional<AlignedBuffer> piece_;
  std::optional<AlignedBuffer> carry_;
};

}  // namespace zobrix
