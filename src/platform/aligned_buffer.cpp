// Page-aligned buffers of whole pages.
#include "platform/aligned_buffer.h"

#include <unistd.h>

#include <new>

namespace zobrix {

std::size_t AlignedBuffer::PageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

std::size_t AlignedBuffer::WholePages(std::size_t size) {
  const std::size_t page = PageSize();
  if (size == 0) return page;
  return (size + page - 1) / page * page;
}

AlignedBuffer::AlignedBuffer(std::size_t size) : size_(WholePages(size)) {
  // aligned_alloc wants a size that is a multiple of the alignment.
  bytes_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(PageSize(), size_)));
  if (!bytes_) throw std::bad_alloc();
}

}  // namespace zobrix
