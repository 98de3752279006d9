// The temporary files' name pattern and their records.
#include "platform/files/temporary_file_name.h"

#include <cstddef>

namespace zobrix {

namespace {

// Builds the temporary files' names, tests for them and splits a record into folder and name.
// TemporaryFileNameOf joins its parts without checking the token, so the pattern is enforced only
// by IsTemporaryFileName, which SplitTemporaryFileRecord applies to the name it cuts out.
constexpr std::string_view TemporaryPrefix = ".zobrix-";
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::size_t TokenLength = 16;

bool IsTokenDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string TemporaryFileNameOf(std::string_view token) {
  return std::string(TemporaryPrefix) + std::string(token) + std::string(TemporarySuffix);
}

bool IsTemporaryFileName(std::string_view name) {
  // 8 + 16 + 4 = 28 characters. With the length settled first, prefix and suffix cannot overlap
  // and the token between them is exactly 16 long.
  if (name.size() != TemporaryPrefix.size() + TokenLength + TemporarySuffix.size()) return false;
  if (!name.starts_with(TemporaryPrefix) || !name.ends_with(TemporarySuffix)) return false;
  for (const char c : name.substr(TemporaryPrefix.size(), TokenLength)) {
    if (!IsTokenDigit(c)) return false;
  }
  return true;
}

bool SplitTemporaryFileRecord(std::string_view record, std::string& directory, std::string& name) {
  const std::size_t first = record.find('\0');
  if (first == std::string_view::npos) return false;
  const std::size_t second = record.find('\0', first + 1);
  if (second == std::string_view::npos || second + 1 != record.size()) return false;
  // Both outputs are overwritten before the last test, so they hold something even when the result
  // is false.
  directory = std::string(record.substr(0, first));
  name = std::string(record.substr(first + 1, second - first - 1));
  return !directory.empty() && IsTemporaryFileName(name);
}

}  // namespace zobrix
