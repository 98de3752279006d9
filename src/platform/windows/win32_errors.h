// DOS error numbers for the system's error codes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos_errors.h"
#include "platform/files/host_operation.h"

namespace zobrix::windows {

// What the failing call was doing.
using Operation = HostOperation;

// The DOS error for a system error code (GetLastError) after an operation.
// The system tells a missing file (2) from a missing directory (3) itself.
DosError DosErrorForWin32(std::uint32_t error_code, Operation operation);

// The system's own wording of an error code, in UTF-8, without its line
// end and full stop; "error N" when the system has none.
std::string DescribeWin32Error(std::uint32_t error_code);

// Throws IoError naming the path as the program named it and the system's
// reason for the error code.
[[noreturn]] void ThrowWin32Error(std::uint32_t error_code, Operation operation,
                                  const std::string& program_path);
// The same for the calling thread's last error (GetLastError).
[[noreturn]] void ThrowLastError(Operation operation, const std::string& program_path);

}  // namespace zobrix::windows
