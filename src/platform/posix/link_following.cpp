// Following an output's symbolic links by name, as the kernel follows them.
#include "platform/posix/link_following.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix/support.h"

namespace zobrix::posix {

namespace {

constexpr int SymbolicLinkLimit = 40;

std::string JoinHostPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// True when the kernel's setting is on; a setting that cannot be read is
// the kernel's own default, off.
bool SymlinksProtected(SysCalls& sys) {
  const int fd = sys.Open(ProtectedSymlinksSetting, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  char value = '0';
  const ssize_t got = sys.Read(fd, &value, 1);
  sys.Close(fd);
  return got == 1 && value != '0';
}

// The kernel's rule with fs.protected_symlinks: a link in a sticky
// directory that others may write is followed only by the link's owner, or
// when the directory's owner owns the link too. Root is bound as well.
bool KernelFollows(SysCalls& sys, const std::string& link, const struct stat& link_status) {
  if (link_status.st_uid == ::geteuid()) return true;
  struct stat directory;
  if (sys.Stat(ParentDirectory(link).c_str(), &directory) != 0) return true;
  constexpr mode_t Shared = S_ISVTX | S_IWOTH;
  if ((directory.st_mode & Shared) != Shared) return true;
  if (directory.st_uid == link_status.st_uid) return true;
  return !SymlinksProtected(sys);
}

}  // namespace

std::string ResolveSymbolicLinks(SysCalls& sys, const std::string& program_path,
                                 const std::string& host_path) {
  std::string path = host_path;
  for (int hop = 0; hop < SymbolicLinkLimit; ++hop) {
    struct stat st;
    if (sys.Lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (!KernelFollows(sys, path, st)) {
      ThrowHostError(EACCES, Operation::Create, program_path, path);
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = sys.Readlink(path.c_str(), target.data(), target.size());
    if (length < 0) ThrowHostError(errno, Operation::Create, program_path, path);
    target.resize(static_cast<std::size_t>(length));
    path = target[0] == '/' ? target : JoinHostPath(ParentDirectory(path), target);
  }
  ThrowHostError(ELOOP, Operation::Create, program_path, host_path);
}

}  // namespace zobrix::posix
