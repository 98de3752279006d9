// Tests of exact reads: the bytes asked for, or the changed-file error.
#include "platform/files/exact_read.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/drive_table.h"
#include "platform/posix/file_system.h"
#include "support/failing_sys_calls.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

using testing::FailingSysCalls;
using testing::TempDir;
using testing::WriteFile;

class PlatformExactReadTest : public ::testing::Test {
 protected:
  File OpenImage(const std::string& content) {
    WriteFile(dir_.File("image.gb"), content);
    return files_.OpenRead(dir_.File("image.gb"));
  }

  TempDir work_, dir_;
  FailingSysCalls sys_;
  posix::DriveTable drives_{work_.path()};
  posix::PosixFileSystem files_{drives_, sys_};
};

TEST_F(PlatformExactReadTest, DeliversTheBytesFromThePosition) {
  File file = OpenImage("0123456789");
  file.Seek(3);
  // 3 + 7 = 10 ends exactly at the end of the file, which is still a full read.
  EXPECT_EQ(ReadExactly(file, 7), (std::vector<std::uint8_t>{'3', '4', '5', '6', '7', '8', '9'}));
  // The file now stands at its end, where a read of 0 bytes gives an empty vector and no error.
  EXPECT_EQ(ReadExactly(file, 0), std::vector<std::uint8_t>{});
}

TEST_F(PlatformExactReadTest, AFileThatEndsEarlyHasChangedDuringTheRun) {
  File file = OpenImage("0123456789");
  file.Seek(8);
  try {
    // Bytes 8 to 10 are asked for and the last one is 9. With no reason from the caller, the
    // changed-file reason is reported.
    ReadExactly(file, 3);
    // FAIL returns from the test, so a missing exception is reported here and the checks in the
    // catch block are skipped.
    FAIL() << "a read past the end delivered its bytes";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::DiskReadError);
    EXPECT_EQ(error.path(), file.path());
    EXPECT_EQ(error.host_reason(), "the file changed during the run");
  }
}

// Bytes that the file never had end for the caller's reason; bytes that it
// had when it was opened and has lost since mean that it changed.
TEST_F(PlatformExactReadTest, AFileShortFromTheStartEndsForTheGivenReason) {
  File file = OpenImage("0123456789");
  file.Seek(8);
  try {
    // The file had only 10 bytes at its open and 8 + 3 = 11 are needed, so the caller's reason
    // applies.
    ReadExactly(file, 3, "too short");
    FAIL() << "a read past the end delivered its bytes";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::DiskReadError);
    EXPECT_EQ(error.path(), file.path());
    EXPECT_EQ(error.host_reason(), "too short");
  }
}

TEST_F(PlatformExactReadTest, AFileThatLostTheBytesSinceItsOpenHasChanged) {
  File file = OpenImage("0123456789");
  // Must come after the open: the file has 10 bytes when opened and 9 when read. The read needs 8
  // + 2 = 10, which the opened file had, so the changed-file reason takes the place of the
  // caller's.
  ASSERT_EQ(::truncate(dir_.File("image.gb").c_str(), 9), 0);
  file.Seek(8);
  try {
    ReadExactly(file, 2, "too short");
    FAIL() << "a read past the end delivered its bytes";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::DiskReadError);
    EXPECT_EQ(error.host_reason(), "the file changed during the run");
  }
}

}  // namespace
}  // namespace zobrix
