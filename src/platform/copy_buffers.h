// The large buffers of a run's copies, kept from one copy pass to the next.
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

  // The buffer that pieces of the source are read into, made on first use.
  AlignedBuffer& ReadPiece() { return Made(read_); }
  // The buffer that writes are gathered in, made on first use.
  AlignedBuffer& WritePiece() { return Made(write_); }

 private:
  static AlignedBuffer& Made(std::optional<AlignedBuffer>& buffer) {
    if (!buffer) buffer.emplace(PieceSize);
    return *buffer;
  }

  std::optional<AlignedBuffer> read_;
  std::optional<AlignedBuffer> write_;
};

}  // namespace zobrix
