// Closed standard descriptors are opened on the null device before the
// program opens any file of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_machine.h"
#include "support/temp_dir.h"

namespace zobrix::posix {
namespace {

// Bits of the child's exit code, one for each promise it checks.
constexpr int NotNullDevice = 1;
constexpr int WrongAccess = 2;
constexpr int FileTookAStandardPlace = 4;

// The device number is compared, not a path, so a descriptor counts however it was opened. On a
// closed descriptor fstat fails and the answer is false.
bool IsNullDevice(int fd) {
  struct stat held, null_device;
  return fstat(fd, &held) == 0 && stat("/dev/null", &null_device) == 0 && S_ISCHR(held.st_mode) &&
         held.st_rdev == null_device.st_rdev;
}

class ClosedDescriptorsTest : public ::testing::TestWithParam<std::vector<int>> {};

// The descriptors are closed in a forked child, so the test runner keeps its own. The child
// reports through its exit code: 6, for example, would mean wrong access (2) plus a misplaced file
// (4).
TEST_P(ClosedDescriptorsTest, NullDeviceTakesTheirPlaceAndAFileOpensAboveThem) {
  const std::vector<int> closed = GetParam();
  testing::TempDir dir;
  const std::string file = dir.File("game.gb");
  testing::WriteFile(file, "ROM");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int fd : closed) close(fd);
    OpenClosedStandardDescriptors();
    int failures = 0;
    for (int fd : closed) {
      if (!IsNullDevice(fd)) failures |= NotNullDevice;
      // For a descriptor that is still closed fcntl gives -1, whose masked bits match neither
      // expected mode, so WrongAccess is set as well.
      const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
      if (access != (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY)) failures |= WrongAccess;
    }
    // open takes the lowest free number, so a result of 0 to 2 shows a gap left among the standard
    // descriptors. A failed open, -1, sets the bit too.
    if (open(file.c_str(), O_RDONLY) <= STDERR_FILENO) failures |= FileTookAStandardPlace;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int failures = WEXITSTATUS(status);
  EXPECT_FALSE(failures & NotNullDevice) << "a closed descriptor is not the null device";
  EXPECT_FALSE(failures & WrongAccess) << "input must be read-only, output write-only";
  EXPECT_FALSE(failures & FileTookAStandardPlace) << "a file took a standard descriptor";
}

INSTANTIATE_TEST_SUITE_P(StandardDescriptors, ClosedDescriptorsTest,
                         ::testing::Values(std::vector<int>{0}, std::vector<int>{1},
                                           std::vector<int>{2}, std::vector<int>{0, 1, 2},
                                           std::vector<int>{1, 2}),
                         [](const auto& info) {
                           // {0, 1, 2} becomes "Closed012"; the digits keep the names unique.
                           std::string name = "Closed";
                           for (int fd : info.param) name += std::to_string(fd);
                           return name;
                         });

}  // namespace
}  // namespace zobrix::posix
