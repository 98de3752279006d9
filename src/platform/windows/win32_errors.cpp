// The table of system error codes and the DOS errors they stand for.
#include "platform/windows/win32_errors.h"

#include <windows.h>

#include <array>
#include <iterator>

#include "platform/windows/wide_text.h"

namespace zobrix::windows {

namespace {

// How an error code maps: to one DOS error whatever the operation, or, for
// device faults, to a read error when reading or opening and a write error
// otherwise.
enum class Meaning { Fixed, DeviceFault };

struct Win32ErrorMapping {
  std::uint32_t error_code;
  Meaning meaning;
  DosError error;  // for Fixed
};

// Newer than the MinGW-w64 headers: a storage quota that is used up.
constexpr std::uint32_t ErrorDiskQuotaExceeded = 1295;

constexpr Win32ErrorMapping Fixed(std::uint32_t code, DosError error) {
  return {code, Meaning::Fixed, error};
}
constexpr Win32ErrorMapping DeviceFault(std::uint32_t code) {
  return {code, Meaning::DeviceFault, DosError::DiskReadError};
}

constexpr std::array<Win32ErrorMapping, 34> Win32ErrorMappings = {{
    Fixed(ERROR_FILE_NOT_FOUND, DosError::FileNotFound),
    Fixed(ERROR_PATH_NOT_FOUND, DosError::PathNotFound),
    Fixed(ERROR_INVALID_DRIVE, DosError::PathNotFound),
    Fixed(ERROR_INVALID_NAME, DosError::PathNotFound),
    Fixed(ERROR_BAD_PATHNAME, DosError::PathNotFound),
    Fixed(ERROR_FILENAME_EXCED_RANGE, DosError::PathNotFound),
    Fixed(ERROR_DIRECTORY, DosError::PathNotFound),
    Fixed(ERROR_BAD_NETPATH, DosError::PathNotFound),
    Fixed(ERROR_BAD_NET_NAME, DosError::PathNotFound),
    // Refusals: permissions, read-only files, files in use or locked,
    // names that exist already.
    Fixed(ERROR_ACCESS_DENIED, DosError::AccessDenied),
    Fixed(ERROR_SHARING_VIOLATION, DosError::AccessDenied),
    Fixed(ERROR_LOCK_VIOLATION, DosError::AccessDenied),
    Fixed(ERROR_FILE_EXISTS, DosError::AccessDenied),
    Fixed(ERROR_ALREADY_EXISTS, DosError::AccessDenied),
    Fixed(ERROR_CURRENT_DIRECTORY, DosError::AccessDenied),
    Fixed(ERROR_BUSY, DosError::AccessDenied),
    Fixed(ERROR_DELETE_PENDING, DosError::AccessDenied),
    Fixed(ERROR_PRIVILEGE_NOT_HELD, DosError::AccessDenied),
    Fixed(ERROR_CANT_RESOLVE_FILENAME, DosError::AccessDenied),
    Fixed(ERROR_WRITE_PROTECT, DosError::DiskWriteProtected),
    // No room: a short write is a write error, as on a full DOS disk.
    Fixed(ERROR_HANDLE_DISK_FULL, DosError::DiskWriteError),
    Fixed(ERROR_DISK_FULL, DosError::DiskWriteError),
    Fixed(ERROR_FILE_TOO_LARGE, DosError::DiskWriteError),
    Fixed(ErrorDiskQuotaExceeded, DosError::DiskWriteError),
    Fixed(ERROR_INVALID_HANDLE, DosError::FileNotOpen),
    // Out of handles a quiet open cannot tell a missing file: the run ends
    // with the report, as on DOS.
    Fixed(ERROR_TOO_MANY_OPEN_FILES, DosError::TooManyOpenFiles),
    Fixed(ERROR_READ_FAULT, DosError::DiskReadError),
    Fixed(ERROR_WRITE_FAULT, DosError::DiskWriteError),
    DeviceFault(ERROR_CRC),
    DeviceFault(ERROR_SECTOR_NOT_FOUND),
    DeviceFault(ERROR_GEN_FAILURE),
    DeviceFault(ERROR_IO_DEVICE),
    DeviceFault(ERROR_NOT_READY),
    DeviceFault(ERROR_SEEK),
}};

}  // namespace

DosError DosErrorForWin32(std::uint32_t error_code, Operation operation) {
  for (const Win32ErrorMapping& mapping : Win32ErrorMappings) {
    if (mapping.error_code != error_code) continue;
    return mapping.meaning == Meaning::Fixed ? mapping.error : DeviceFaultErrorFor(operation);
  }
  return DefaultErrorFor(operation);
}

std::string DescribeWin32Error(std::uint32_t error_code) {
  wchar_t buffer[512];
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       error_code, 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.remove_suffix(1);
  }
  if (text.empty()) return "error " + std::to_string(error_code);
  return Utf8FromWide(text);
}

void ThrowWin32Error(std::uint32_t error_code, Operation operation,
                     const std::string& program_path) {
  throw IoError(DosErrorForWin32(error_code, operation), program_path,
                DescribeWin32Error(error_code));
}

}  // namespace zobrix::windows
