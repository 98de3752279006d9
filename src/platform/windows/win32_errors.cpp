// The table of system error codes and the DOS errors they stand for.
#include "platform/windows/win32_errors.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/windows/wide_text.h"

namespace zobrix::windows {

namespace {

struct Win32ErrorMapping {
  std::uint32_t error_code;
  DosError error;
};

// Newer than the MinGW-w64 headers: a storage quota that is used up.
constexpr std::uint32_t ErrorDiskQuotaExceeded = 1295;

constexpr std::array<Win32ErrorMapping, 28> Win32ErrorMappings = {{
    {ERROR_FILE_NOT_FOUND, DosError::FileNotFound},
    {ERROR_PATH_NOT_FOUND, DosError::PathNotFound},
    {ERROR_INVALID_DRIVE, DosError::PathNotFound},
    {ERROR_INVALID_NAME, DosError::PathNotFound},
    {ERROR_BAD_PATHNAME, DosError::PathNotFound},
    {ERROR_FILENAME_EXCED_RANGE, DosError::PathNotFound},
    {ERROR_DIRECTORY, DosError::PathNotFound},
    {ERROR_BAD_NETPATH, DosError::PathNotFound},
    {ERROR_BAD_NET_NAME, DosError::PathNotFound},
    // Refusals: permissions, read-only files, files in use or locked,
    // names that exist already.
    {ERROR_ACCESS_DENIED, DosError::AccessDenied},
    {ERROR_SHARING_VIOLATION, DosError::AccessDenied},
    {ERROR_LOCK_VIOLATION, DosError::AccessDenied},
    {ERROR_FILE_EXISTS, DosError::AccessDenied},
    {ERROR_ALREADY_EXISTS, DosError::AccessDenied},
    {ERROR_CURRENT_DIRECTORY, DosError::AccessDenied},
    {ERROR_BUSY, DosError::AccessDenied},
    {ERROR_DELETE_PENDING, DosError::AccessDenied},
    {ERROR_PRIVILEGE_NOT_HELD, DosError::AccessDenied},
    {ERROR_CANT_RESOLVE_FILENAME, DosError::AccessDenied},
    {ERROR_WRITE_PROTECT, DosError::DiskWriteProtected},
    // No room: a short write is a write error, as on a full DOS disk.
    {ERROR_HANDLE_DISK_FULL, DosError::DiskWriteError},
    {ERROR_DISK_FULL, DosError::DiskWriteError},
    {ERROR_FILE_TOO_LARGE, DosError::DiskWriteError},
    {ErrorDiskQuotaExceeded, DosError::DiskWriteError},
    {ERROR_INVALID_HANDLE, DosError::FileNotOpen},
    // Out of handles a quiet open cannot tell a missing file: the run ends
    // with the report, as on DOS.
    {ERROR_TOO_MANY_OPEN_FILES, DosError::TooManyOpenFiles},
    {ERROR_READ_FAULT, DosError::DiskReadError},
    {ERROR_WRITE_FAULT, DosError::DiskWriteError},
}};

// Faults of the device: a read error when reading or opening, a write
// error otherwise.
constexpr std::array<std::uint32_t, 6> DeviceFaultCodes = {
    ERROR_CRC,         ERROR_SEEK,      ERROR_SECTOR_NOT_FOUND,
    ERROR_GEN_FAILURE, ERROR_IO_DEVICE, ERROR_NOT_READY};

}  // namespace

DosError DosErrorForWin32(std::uint32_t error_code, Operation operation) {
  for (const Win32ErrorMapping& mapping : Win32ErrorMappings) {
    if (mapping.error_code == error_code) return mapping.error;
  }
  if (std::ranges::find(DeviceFaultCodes, error_code) != DeviceFaultCodes.end()) {
    return DeviceFaultErrorFor(operation);
  }
  return DefaultErrorFor(operation);
}

std::string DescribeWin32Error(std::uint32_t error_code) {
  wchar_t buffer[512];
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       error_code, 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::wstring_view text(buffer, length);
  // Without the line end and full stop (none left: npos + 1 is 0).
  text = text.substr(0, text.find_last_not_of(L"\r\n .") + 1);
  if (text.empty()) return "error " + std::to_string(error_code);
  return Utf8FromWide(text);
}

void ThrowWin32Error(std::uint32_t error_code, Operation operation,
                     const std::string& program_path) {
  throw IoError(DosErrorForWin32(error_code, operation), program_path,
                DescribeWin32Error(error_code));
}

void ThrowLastError(Operation operation, const std::string& program_path) {
  ThrowWin32Error(::GetLastError(), operation, program_path);
}

}  // namespace zobrix::windows
