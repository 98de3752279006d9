// Names of temporary files, and the records that let a later run remove one.
#include "platform/posix/temporary_file_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/files/work_file_name.h"
#include "platform/posix/support.h"

namespace zobrix::posix {

namespace {

// True when the name in the open directory is a regular file of ours,
// the same one that is opened without following a link.
bool IsOurRegularFile(SysCalls& sys, int dir_fd, const std::string& name) {
  const int fd = sys.OpenAt(dir_fd, name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat held, named;
  // Root's commit may have given the file the owner of the file it replaces.
  const bool ours = sys.Fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                    (held.st_uid == ::geteuid() || ::geteuid() == 0) &&
                    sys.FstatAt(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                    named.st_dev == held.st_dev && named.st_ino == held.st_ino;
  sys.Close(fd);
  return ours;
}

// The path of a directory named by its descriptor's entry, as the kernel
// tells it in one call: built from the directory's own names, so it holds
// no link. Empty for any other name, or when the kernel cannot tell.
std::string OpenDirectoryPath(SysCalls& sys, const std::string& directory) {
  if (!directory.starts_with("/proc/self/fd/")) return {};
  char target[PATH_MAX];
  const ssize_t length = sys.Readlink(directory.c_str(), target, sizeof target);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof target) || target[0] != '/') return {};
  const std::string path(target, static_cast<std::size_t>(length));
  // A directory removed since is named so; the full walk then decides.
  if (path.ends_with(" (deleted)")) return {};
  return path;
}

}  // namespace

std::string EncodeTemporaryFileRecord(SysCalls& sys, const std::string& directory,
                                      const std::string& name) {
  // The real path: the later run finds the directory however this run
  // named it, and its last component is no link.
  std::string record = OpenDirectoryPath(sys, directory);
  if (record.empty()) {
    char resolved[PATH_MAX];
    if (sys.RealPath(directory.c_str(), resolved) == nullptr) return {};
    record = resolved;
  }
  record.push_back('\0');
  record += name;
  record.push_back('\0');
  return record;
}

void RemoveRecordedTemporaryFile(SysCalls& sys, std::string_view record) {
  std::string directory, name;
  // Only a whole record with an absolute folder.
  if (!SplitTemporaryFileRecord(record, directory, name) || directory[0] != '/') return;
  const int dir_fd =
      sys.Open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (dir_fd < 0) return;
  if (IsOurRegularFile(sys, dir_fd, name)) sys.UnlinkAt(dir_fd, name.c_str());
  sys.Close(dir_fd);
}

}  // namespace zobrix::posix
