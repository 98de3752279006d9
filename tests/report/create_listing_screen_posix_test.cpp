// Tests of the listing command on the POSIX host alone: a disk that fills
// up, made by faked system calls.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/posix/sys_calls.h"
#include "report/create_listing_fixture.h"

namespace zobrix::testing {
namespace {

// A disk that fills up after a number of bytes of the listing file (the
// one file a listing writes: its replacement's temporary file).
class FullListingDisk : public posix::SysCalls {
 public:
  explicit FullListingDisk(std::size_t room) : room_(room) {}
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    const int fd = posix::SysCalls::OpenAt(dir_fd, path, flags, mode);
    if (fd >= 0 && (flags & (O_CREAT | O_TMPFILE)) != 0) listing_fd_ = fd;
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t count) override {
    if (fd != listing_fd_) return posix::SysCalls::Write(fd, data, count);
    if (used_ == room_) {
      errno = ENOSPC;
      return -1;
    }
    const ssize_t wrote = posix::SysCalls::Write(fd, data, std::min(count, room_ - used_));
    if (wrote > 0) used_ += static_cast<std::size_t>(wrote);
    return wrote;
  }
  int Close(int fd) override {
    if (fd == listing_fd_) listing_fd_ = -1;
    return posix::SysCalls::Close(fd);
  }

 private:
  std::size_t room_;
  std::size_t used_ = 0;
  int listing_fd_ = -1;
};

TEST_F(CreateListingTest, FullDiskLeavesTheMeterAtTheLastRowWritten) {
  // The example of the test above. The listing's head is 488 bytes (five
  // logo lines of 55, 55, 54, 54 and 55 characters, the version line of
  // 43, an empty line, the column header and its rule of 77, each with
  // CR LF); a row is 75 + 2. Room for the head and one row: the meter
  // after that row, 10/11 = 91 %. One byte less: still the meter of the
  // record pass, 9/11 = 82 %.
  PutFiveFilesTwoImages();
  const std::pair<std::size_t, std::string> cases[] = {
      {565, std::string(WritingLabel) + "  91"},
      {564, std::string(SearchingLabel) + "  82"},
  };
  for (const auto& [room, state] : cases) {
    FullListingDisk disk(room);
    TestMachine m({"l", roms_.path()}, disk);
    m.PushKeys("f");
    EXPECT_EQ(RunZobrix(m), 101) << room;
    const std::string top = m.TextAt(5, 11, 54);
    EXPECT_EQ(top.substr(0, top.find(" \xDA")) + " " + m.TextAt(52, 13, 3), state) << room;
  }
}

}  // namespace
}  // namespace zobrix::testing
