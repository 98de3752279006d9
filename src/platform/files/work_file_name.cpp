// The names of the program's own files, made and told.
#include "platform/files/work_file_name.h"

#include <algorithm>
#include <cstdio>

#include "platform/dos/ascii_case.h"

namespace zobrix {

namespace {

// Makes the names of work files, locks and temporary files, and tells them apart again. The makers
// join fixed parts around a token and do not check it; the tests for names with a token go through
// TokenBetween, which demands the exact length, both fixed parts and 16 lower-case hex digits. An
// empty result can therefore stand for "no match", since a valid token is never empty.
constexpr std::size_t TokenLength = 16;
constexpr std::string_view WorkFileExtension = ".$$$";
constexpr std::string_view RunLockPrefix = "run.";
constexpr std::string_view LockSuffix = ".lock";
constexpr std::string_view InputLockPrefix = "file.";
constexpr std::string_view TemporaryPrefix = ".zobrix-";
constexpr std::string_view TemporarySuffix = ".tmp";

// The token between prefix and suffix; empty when the name is not of that
// pattern.
std::string_view TokenBetween(std::string_view name, std::string_view prefix,
                              std::string_view suffix) {
  // The exact length comes first, so prefix and suffix cannot share characters and the substr
  // below stays in range. For a run's lock that is 4 + 16 + 5 = 25 characters.
  if (name.size() != prefix.size() + TokenLength + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return {};
  }
  const std::string_view token = name.substr(prefix.size(), TokenLength);
  return IsToken(token) ? token : std::string_view{};
}

}  // namespace

bool IsWorkFileDosName(std::string_view dos_file_name) {
  // With both ends given, std::equal is false for names of different length. Only the given
  // character is upper-cased, so the kept name has to be in upper case already.
  return std::equal(dos_file_name.begin(), dos_file_name.end(), WorkFileDosName.begin(),
                    WorkFileDosName.end(),
                    [](char given, char kept) { return UpperCaseLetter(given) == kept; });
}

bool IsToken(std::string_view text) {
  return text.size() == TokenLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string TokenOf(std::uint64_t random_bits) {
  // One more than the digits, for the zero that snprintf adds. Leading zeros keep the length
  // fixed: 0x1F gives 000000000000001f, which IsToken accepts.
  char digits[TokenLength + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random_bits));
  return digits;
}

std::string RunWorkFileName(std::string_view stem, std::string_view token) {
  return std::string(stem) + "." + std::string(token) + std::string(WorkFileExtension);
}

std::string RunLockFileName(std::string_view token) {
  return std::string(RunLockPrefix) + std::string(token) + std::string(LockSuffix);
}

std::string TokenOfRunLock(std::string_view name) {
  return std::string(TokenBetween(name, RunLockPrefix, LockSuffix));
}

bool IsRunFileName(std::string_view name, std::string_view stem) {
  const std::string work_file_stem = std::string(stem) + ".";
  // The bare work file has no token, so TokenBetween would refuse it and it is compared whole.
  return name == std::string(stem) + std::string(WorkFileExtension) ||
         !TokenOfRunLock(name).empty() ||
         !TokenBetween(name, work_file_stem, WorkFileExtension).empty() || IsInputLockName(name);
}

std::string InputLockFileName(std::uint64_t device, std::uint64_t inode) {
  return std::string(InputLockPrefix) + TokenOf(device) + "." + TokenOf(inode) +
         std::string(LockSuffix);
}

bool IsInputLockName(std::string_view name) {
  // Two numbers of a token's length each, with a dot between them.
  const std::size_t dot = InputLockPrefix.size() + TokenLength;
  // For "file." the dot sits at index 5 + 16 = 21, and the size test keeps name[dot] within the
  // name. The second half starts at that dot, which serves as its prefix, so the two halves cover
  // the whole name with no gap.
  return name.size() > dot && name[dot] == '.' &&
         !TokenBetween(name.substr(0, dot), InputLockPrefix, "").empty() &&
         !TokenBetween(name.substr(dot), ".", LockSuffix).empty();
}

std::string TemporaryFileNameOf(std::string_view token) {
  return std::string(TemporaryPrefix) + std::string(token) + std::string(TemporarySuffix);
}

bool IsTemporaryFileName(std::string_view name) {
  return !TokenBetween(name, TemporaryPrefix, TemporarySuffix).empty();
}

bool SplitTemporaryFileRecord(std::string_view record, std::string& directory, std::string& name) {
  const std::size_t first = record.find('\0');
  if (first == std::string_view::npos) return false;
  const std::size_t second = record.find('\0', first + 1);
  // The second zero byte must be the record's last byte, so a record cut short or followed by more
  // data is refused.
  if (second == std::string_view::npos || second + 1 != record.size()) return false;
  directory = std::string(record.substr(0, first));
  name = std::string(record.substr(first + 1, second - first - 1));
  return !directory.empty() && IsTemporaryFileName(name);
}

}  // namespace zobrix
