// The temporary files' name pattern.
#include "platform/windows/windows_temporary_name.h"

#include "platform/windows/windows_random_token.h"

namespace zobrix::windows {

namespace {

constexpr std::string_view TemporaryPrefix = ".zobrix-";
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::size_t TokenLength = 16;

bool IsTokenDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string MakeTemporaryFileName() {
  return std::string(TemporaryPrefix) + RandomToken() + std::string(TemporarySuffix);
}

bool IsTemporaryFileName(std::string_view name) {
  if (name.size() != TemporaryPrefix.size() + TokenLength + TemporarySuffix.size()) return false;
  if (!name.starts_with(TemporaryPrefix) || !name.ends_with(TemporarySuffix)) return false;
  for (const char c : name.substr(TemporaryPrefix.size(), TokenLength)) {
    if (!IsTokenDigit(c)) return false;
  }
  return true;
}

}  // namespace zobrix::windows
