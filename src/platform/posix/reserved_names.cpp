// Whether a path the user gives names one of the runs' own files.
#include <sys/stat.h>

#include "platform/dos/dos_errors.h"
#include "platform/files/work_file_name.h"
#include "platform/posix/file_system.h"
#include "platform/posix/link_following.h"
#include "platform/posix/support.h"

namespace zobrix::posix {

namespace {

bool IsSameDirectory(SysCalls& sys, const std::string& a, const std::string& b) {
  struct stat first, second;
  return sys.Stat(a.c_str(), &first) == 0 && sys.Stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

bool PosixFileSystem::IsReservedName(const std::string& path) {
  const std::string host = drives_.ToHostPath(path);
  if (host.empty()) return false;
  std::string file = host;
  try {
    file = ResolveSymbolicLinks(sys_, path, host);
  } catch (const IoError&) {
    // A link that cannot be followed is judged by its own name.
  }
  // The work file's name in any letter case, as DOS names it.
  const std::string name = LastComponent(file);
  if (!IsWorkFileDosName(name) && !IsRunFileName(name, WorkFileDosStem)) return false;
  const std::string directory = ParentDirectory(file);
  const std::string work_directory = WithoutTrailingSlashes(drives_.WorkDirectory());
  // A DOS path names the work directory before the run has made it.
  return directory == work_directory || IsSameDirectory(sys_, directory, work_directory);
}

}  // namespace zobrix::posix
