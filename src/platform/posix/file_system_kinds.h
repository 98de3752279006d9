// The kinds of file system that the host has mounted, or that a path lies on.
#pragma once

#include <string>
#include <string_view>

namespace zobrix::posix {

// True when a mount table in the form of /proc/mounts lists an optical
// file system (iso9660 or udf).
bool ListsOpticalFileSystem(std::string_view mounts);

// Reads /proc/mounts for the CD-ROM probe; false when it cannot be read.
bool HostHasOpticalFileSystem();

// True when host_path lies on one of the kernel's own file systems (proc,
// sys and the like), whose files are settings and reports that the kernel
// makes up: such a "regular" file is no file that a commit can replace (no
// new file can be made beside it).
bool LiesOnKernelFileSystem(const std::string& host_path);

}  // namespace zobrix::posix
