// A heap buffer that starts on a memory page and holds whole pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace zobrix {

// The kernel copies to and from a page-aligned buffer at full speed; a
// buffer a few bytes off a 32-byte boundary made large reads several times
// slower. Big reads and writes go through one of these.
class AlignedBuffer {
 public:
  // The system's memory page size.
  static std::size_t PageSize();
  // size rounded up to whole pages, at least one.
  static std::size_t WholePages(std::size_t size);

  // Holds WholePages(size) bytes, not cleared; moved, never copied.
  explicit AlignedBuffer(std::size_t size);

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Release {
    std::size_t alignment;
    void operator()(std::uint8_t* bytes) const {
      ::operator delete (bytes, std::align_val_t{alignment});
    }
  };

  std::unique_ptr<std::uint8_t, Release> bytes_;
  std::size_t size_;
};

}  // namespace zobrix
