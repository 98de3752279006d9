// Page-aligned buffers of whole pages.
#include "platform/files/aligned_buffer.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zobrix {

std::size_t AlignedBuffer::PageSize() {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize > 0 ? info.dwPageSize : 4096;
#else
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
#endif
}

std::size_t AlignedBuffer::WholePages(std::size_t size) {
  const std::size_t page = PageSize();
  if (size == 0) return page;
  return (size + page - 1) / page * page;
}

// The aligned operator new exists on every host (the C library's
// aligned_alloc does not on Windows); it throws bad_alloc itself.
AlignedBuffer::AlignedBuffer(std::size_t size)
    : bytes_(static_cast<std::uint8_t*>(
                 ::operator new (WholePages(size), std::align_val_t{PageSize()})),
             Release{PageSize()}),
      size_(WholePages(size)) {}

}  // namespace zobrix
