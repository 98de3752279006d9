// Reading /proc/mounts for optical file systems.
#include "platform/posix/mount_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace zobrix::posix {

namespace {

constexpr const char* MountTablePath = "/proc/mounts";

// The third field of a mount table line: the file system type.
std::string_view FileSystemTypeOf(std::string_view line) {
  constexpr std::string_view Blanks = " \t";
  for (int field = 0; field < 2; ++field) {
    line.remove_prefix(std::min(line.find_first_not_of(Blanks), line.size()));
    line.remove_prefix(std::min(line.find_first_of(Blanks), line.size()));
  }
  line.remove_prefix(std::min(line.find_first_not_of(Blanks), line.size()));
  return line.substr(0, line.find_first_of(Blanks));
}

}  // namespace

bool ListsOpticalFileSystem(std::string_view mounts) {
  while (!mounts.empty()) {
    const std::size_t end = mounts.find('\n');
    const std::string_view line = mounts.substr(0, end);
    const std::string_view type = FileSystemTypeOf(line);
    if (type == "iso9660" || type == "udf") return true;
    if (end == std::string_view::npos) break;
    mounts.remove_prefix(end + 1);
  }
  return false;
}

bool HostHasOpticalFileSystem() {
  // Read with plain calls: the table is small, and a stream's set-up costs
  // more than reading it.
  const int fd = ::open(MountTablePath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string mounts;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    mounts.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ListsOpticalFileSystem(mounts);
}

}  // namespace zobrix::posix
