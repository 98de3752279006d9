// The buffers of a run's block copies, kept from one copy pass to the next.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/files/aligned_buffer.h"

namespace zobrix {

// A fresh buffer costs a page fault for every page the first pass through
// it touches, which for a small image is much of the copy's time. A run
// copies an image twice (into the work file, then back); with these kept,
// the second copy reuses the pages the first one touched.
class CopyBuffers {
 public:
  static constexpr std::size_t PieceSize = 128 * 1024;

  // The buffer that pieces of the source are read into and written from,
  // made on first use.
  AlignedBuffer& Piece() {
    if (!piece_) piece_.emplace(PieceSize);
    return *piece_;
  }

 private:
  std::optional<AlignedBuffer> piece_;
};

}  // namespace zobrix
