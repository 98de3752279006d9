// The kernel's own file systems, told by their magic numbers.
#include "platform/posix/kernel_file_systems.h"

#include <sys/statfs.h>

#include <algorithm>
#include <array>

namespace zobrix::posix {

namespace {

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

bool LiesOnKernelFileSystem(const std::string& host_path) {
  struct statfs fs;
  if (::statfs(host_path.c_str(), &fs) != 0) return false;
  const auto magic = static_cast<unsigned long>(fs.f_type);
  return std::find(KernelFileSystemMagics.begin(), KernelFileSystemMagics.end(), magic) !=
         KernelFileSystemMagics.end();
}

}  // namespace zobrix::posix
