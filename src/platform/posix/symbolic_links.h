// Where a chain of symbolic links ends: the file a replacement changes.
#pragma once

#include <string>

#include "platform/posix/sys_calls.h"

namespace zobrix {

// The file a chain of symbolic links from host_path ends at; it need not
// exist yet. Throws IoError naming program_path when a link cannot be read
// or the chain is too long.
std::string ResolveSymbolicLinks(SysCalls& sys, const std::string& program_path,
                                 const std::string& host_path);

}  // namespace zobrix
