// Exact reads and the changed-file error.
#include "platform/exact_read.h"

namespace zobrix {

void ReportFileChanged(const std::string& path) {
  throw IoError(DosError::DiskReadError, path, FileChangedReason);
}

std::vector<std::uint8_t> ReadExactly(File& file, std::uint32_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (file.Read(bytes.data(), count) != count) ReportFileChanged(file.path());
  return bytes;
}

}  // namespace zobrix
