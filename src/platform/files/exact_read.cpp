// Exact reads and the changed-file error.
#include "platform/files/exact_read.h"

namespace zobrix {

void ReportFileChanged(const std::string& path) {
  throw IoError(DosError::DiskReadError, path, FileChangedReason);
}

std::vector<std::uint8_t> ReadExactly(File& file, std::uint32_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (file.Read(bytes.data(), count) != count) ReportFileChanged(file.path());
  return bytes;
}

std::vector<std::uint8_t> ReadExactly(File& file, std::uint32_t count,
                                      const char* short_file_reason) {
  std::vector<std::uint8_t> bytes(count);
  const std::uint32_t got = file.Read(bytes.data(), count);
  if (got == count) return bytes;
  const std::uint64_t end = std::uint64_t{file.Position()} - got + count;
  if (end > file.SizeAtOpen()) {
    throw IoError(DosError::DiskReadError, file.path(), short_file_reason);
  }
  ReportFileChanged(file.path());
}

}  // namespace zobrix
