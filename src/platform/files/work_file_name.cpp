// The work file's DOS name matched, and the lock files' names made and told.
#include "platform/files/work_file_name.h"

#include <cstdio>

#include "platform/dos/ascii_case.h"

namespace zobrix {

namespace {

constexpr std::string_view LockPrefix = "file.";
constexpr std::string_view LockSuffix = ".lock";
constexpr std::size_t HexDigitsOfNumber = 16;

bool IsHexNumber(std::string_view text) {
  if (text.size() != HexDigitsOfNumber) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

bool IsWorkFileDosName(std::string_view dos_file_name) {
  if (dos_file_name.size() != WorkFileDosName.size()) return false;
  for (std::size_t i = 0; i < dos_file_name.size(); ++i) {
    if (UpperCaseLetter(dos_file_name[i]) != WorkFileDosName[i]) return false;
  }
  return true;
}

std::string InputLockFileName(std::uint64_t device, std::uint64_t inode) {
  char numbers[2 * HexDigitsOfNumber + 2];
  std::snprintf(numbers, sizeof numbers, "%016llx.%016llx", static_cast<unsigned long long>(device),
                static_cast<unsigned long long>(inode));
  return std::string(LockPrefix) + numbers + std::string(LockSuffix);
}

bool IsInputLockName(std::string_view name) {
  const std::size_t length = LockPrefix.size() + 2 * HexDigitsOfNumber + 1 + LockSuffix.size();
  if (name.size() != length || !name.starts_with(LockPrefix) || !name.ends_with(LockSuffix)) {
    return false;
  }
  const std::string_view numbers = name.substr(LockPrefix.size(), 2 * HexDigitsOfNumber + 1);
  return IsHexNumber(numbers.substr(0, HexDigitsOfNumber)) && numbers[HexDigitsOfNumber] == '.' &&
         IsHexNumber(numbers.substr(HexDigitsOfNumber + 1));
}

}  // namespace zobrix
