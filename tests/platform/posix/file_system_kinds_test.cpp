// The CD-ROM probe's reading of the mount table.
#include "platform/posix/file_system_kinds.h"

#include <gtest/gtest.h>

namespace zobrix::posix {
namespace {

TEST(MountTableTest, OpticalFileSystemsAreFoundByTheirType) {
  struct MountCase {
    const char* mounts;
    bool optical;
  };
  const MountCase cases[] = {
      {"", false},
      {"/dev/sda1 / ext4 rw,relatime 0 0\nproc /proc proc rw 0 0\n", false},
      {"/dev/sda1 / ext4 rw 0 0\n/dev/sr0 /media/cdrom iso9660 ro,nosuid 0 0\n", true},
      {"/dev/sr0 /run/media/ann/DISC udf ro 0 0", true},
      // A mount point named like a file system type is no optical disc.
      {"/dev/sdb1 /mnt/iso9660 vfat rw 0 0\n", false},
      {"/dev/sdb1 /mnt/udf\\040disc ext4 rw 0 0\n", false},
      {"fuseiso /mnt/x fuse.fuseiso ro 0 0\n", false},
  };
  for (const MountCase& c : cases) {
    EXPECT_EQ(ListsOpticalFileSystem(c.mounts), c.optical) << c.mounts;
  }
}

}  // namespace
}  // namespace zobrix::posix
