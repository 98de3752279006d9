// Helpers of the POSIX file layer: DOS error numbers and host path parts.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/dos/dos_errors.h"
#include "platform/files/file_types.h"
#include "platform/files/host_operation.h"

namespace zobrix::posix {

// What the failing call was doing.
using Operation = HostOperation;

// The DOS error for errno after a call on host_path. A missing file whose
// directory exists is "file not found", otherwise "path not found".
DosError DosErrorFor(int error_number, Operation operation, const std::string& host_path);

// Throws IoError naming the path as the program named it and the host's
// reason for errno.
[[noreturn]] void ThrowHostError(int error_number, Operation operation,
                                 const std::string& program_path, const std::string& host_path);

// Throws the report of running out of descriptors (RethrowIfOutOfFiles).
void ThrowIfOutOfDescriptors(int error_number, const std::string& program_path,
                             const std::string& host_path);

// A path that the system cannot take at all (too long, too many links) is
// no missing file either: a quiet test ends the run with the report (path
// not found) and the system's reason. Thrown as UnusablePathError, which
// a quiet search passes on with RethrowIfPathUnusable.
class UnusablePathError : public IoError {
 public:
  using IoError::IoError;
};
void ThrowIfPathUnusable(int error_number, const std::string& program_path);
void RethrowIfPathUnusable(const IoError& error);

// The permission bits that attributes give a file that has current_mode:
// an exact host_mode when saved, else read-only removes every write
// permission and its absence gives the owner write permission back.
mode_t ModeForAttributes(mode_t current_mode, const Attributes& attributes);
// The attribute byte and permission bits of a file that stat reported,
// under the name it has in its directory.
Attributes AttributesOf(const struct stat& st, const std::string& name);
// The stamp of a file from its status.
FileStamp StampOfStatus(const struct stat& st);
// True when nobody may write the file: the read-only attribute.
bool IsReadOnlyMode(mode_t mode);

// The path without trailing slashes; the root stays "/".
std::string WithoutTrailingSlashes(std::string path);
// The directory part of a host path ("." when it has none, "/" for a file
// in the root).
std::string ParentDirectory(const std::string& host_path);
// The last component of a host path, trailing slashes ignored.
std::string LastComponent(const std::string& host_path);
// True for a name that the host hides: it starts with a dot ("." and ".."
// are no names of their own).
bool IsHiddenName(const std::string& name);
// The host's working directory; throws IoError when it has gone.
std::string WorkingDirectory();
// path when absolute, else the working directory joined with it.
std::string AbsoluteHostPath(const std::string& path);
// 16 random lower-case hex digits, for names that must not collide.
std::string RandomToken();

}  // namespace zobrix::posix
