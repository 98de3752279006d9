// The kernel's own file systems (proc, sys and the like), whose files are
// settings and reports that the kernel makes up, not stored content.
#pragma once

#include <string>

namespace zobrix::posix {

// True when host_path lies on one of them: such a "regular" file is no
// file that a commit can replace (no new file can be made beside it).
bool LiesOnKernelFileSystem(const std::string& host_path);

}  // namespace zobrix::posix
