// Optical file systems in /proc/mounts; the kernel's own file systems by
// their magic numbers.
#include "platform/posix/file_system_kinds.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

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

// As the kernel's linux/magic.h names them.
constexpr std::array<unsigned long, 10> KernelFileSystemMagics = {
    0x9FA0,      // proc
    0x62656572,  // sysfs
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0x0027E0EB,  // cgroup
    0x63677270,  // cgroup2
    0x62656570,  // configfs
    0xCAFE4A11,  // bpf
    0xF97CFF8C,  // selinuxfs
};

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

bool LiesOnKernelFileSystem(const std::string& host_path) {
  struct statfs fs;
  if (::statfs(host_path.c_str(), &fs) != 0) return false;
  const auto magic = static_cast<unsigned long>(fs.f_type);
  return std::find(KernelFileSystemMagics.begin(), KernelFileSystemMagics.end(), magic) !=
         KernelFileSystemMagics.end();
}

}  // namespace zobrix::posix
