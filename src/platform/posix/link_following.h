// Following the symbolic links of an output's name by name, only where the
// kernel would follow them for this user.
#pragma once

#include <string>

#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

// Where the kernel's fs.protected_symlinks setting is read.
inline constexpr const char* ProtectedSymlinksSetting = "/proc/sys/fs/protected_symlinks";

// The file a chain of symbolic links ends at; it need not exist yet. A
// link that the kernel would refuse to follow is refused with run-time
// error 5 and the kernel's reason (EACCES); a chain that never ends is
// error 3 (ELOOP). Errors are reported under program_path.
std::string ResolveSymbolicLinks(SysCalls& sys, const std::string& program_path,
                                 const std::string& host_path);

}  // namespace zobrix::posix
