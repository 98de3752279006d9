// The host's mount table, read for the CD-ROM probe.
#pragma once

#include <string_view>

namespace zobrix::posix {

// True when a mount table in the form of /proc/mounts lists an optical
// file system (iso9660 or udf).
bool ListsOpticalFileSystem(std::string_view mounts);

// Reads /proc/mounts; false when it cannot be read.
bool HostHasOpticalFileSystem();

}  // namespace zobrix::posix
