// File protection as each host keeps it.
#include "support/file_protection.h"

#include <filesystem>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>

#include "support/file_mode.h"
#endif

namespace zobrix::testing {

namespace {

#if defined(_WIN32)
// Clang reports the constant unused where only the Windows code reads it.
constexpr std::uint32_t WriteBits = 0222;

// Goes through u8string so that the bytes are read as UTF-8; a path made from a plain string would
// be read in the system's code page.
std::wstring WidePath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// Limits what is compared to these four; others, such as the compressed attribute, are left out.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
#endif

}  // namespace

#if defined(_WIN32)
std::uint32_t FileProtection(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  // Must come before the masking, since the error value has all bits set and would look like a
  // file with every kept attribute.
  if (attributes == INVALID_FILE_ATTRIBUTES) throw std::runtime_error("cannot read " + path);
  return attributes & KeptAttributes;
}

void SetFileProtection(const std::string& path, std::uint32_t posix_mode) {
  const std::wstring host = WidePath(path);
  const DWORD attributes = ::GetFileAttributesW(host.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw std::runtime_error("cannot read " + path);
  // Read-only only when nobody may write: 0444 has no write bit and sets it, 0644 has one and
  // clears it. The other attributes are kept.
  const DWORD chosen = (posix_mode & WriteBits) == 0 ? attributes | FILE_ATTRIBUTE_READONLY
                                                     : attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
  if (!::SetFileAttributesW(host.c_str(), chosen)) throw std::runtime_error("cannot set " + path);
}

// Windows marks a newly written file with the archive attribute, so it belongs to the expected
// value.
std::uint32_t ProtectionOfMode(std::uint32_t posix_mode) {
  return FILE_ATTRIBUTE_ARCHIVE | ((posix_mode & WriteBits) == 0 ? FILE_ATTRIBUTE_READONLY : 0);
}
#else
std::uint32_t FileProtection(const std::string& path) {
  return FileMode(path);
}

void SetFileProtection(const std::string& path, std::uint32_t posix_mode) {
  if (::chmod(path.c_str(), static_cast<mode_t>(posix_mode & 07777)) != 0) {
    throw std::runtime_error("cannot set " + path);
  }
}

// Here FileProtection already returns mode bits, so nothing needs translating.
std::uint32_t ProtectionOfMode(std::uint32_t posix_mode) {
  return posix_mode;
}
#endif

}  // namespace zobrix::testing
