// Following a chain of symbolic links by hand, one link at a time.
#include "platform/posix/symbolic_links.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>

#include "platform/posix/posix_support.h"

namespace zobrix {

namespace {

// Follows links one Lstat and Readlink at a time until a path is not a link or cannot be examined,
// and returns that path, so a dangling link yields its missing target. The last hop must find the
// end: 39 links resolve, 40 give ELOOP.
constexpr int SymbolicLinkLimit = 40;

std::string JoinHostPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

std::string ResolveSymbolicLinks(SysCalls& sys, const std::string& program_path,
                                 const std::string& host_path) {
  std::string path = host_path;
  for (int hop = 0; hop < SymbolicLinkLimit; ++hop) {
    struct stat st;
    if (sys.Lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = sys.Readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
      posix::ThrowHostError(errno, posix::Operation::Create, program_path, path);
    }
    target.resize(static_cast<std::size_t>(length));
    // A relative target counts from the link's own directory: "/a/b" pointing to "c/d" leads to
    // "/a/c/d".
    path = target[0] == '/' ? target : JoinHostPath(posix::ParentDirectory(path), target);
  }
  posix::ThrowHostError(ELOOP, posix::Operation::Create, program_path, host_path);
}

}  // namespace zobrix
