// Tests that a rewriting command leaves alone what it may not change: the
// title editor ends at once on a file another run holds, and the rename of
// a read-only input ends with access denied and keeps the file's exact
// mode (its attributes on Windows). Another process changing the files
// during a run, through a seam of the POSIX system calls:
// input_change_posix_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/file.h"
#include "rewrite/held_lock.h"
#include "rewrite/rewrite_fixture.h"
#include "support/file_protection.h"

namespace zobrix::testing {
namespace {

TEST(RewriteLockTest, TitleEditorEndsAtOnceOnAFileAnotherRunHolds) {
  TempDir dir;
  const std::string path = dir.File("game.gb");
  const std::string image = PlainRom(32768, 8);
  WriteFile(path, image);
  TestMachine m({"e", path});
  HeldLock held(m.WorkDirectory(), path);
  m.PushKeys("X\r");
  EXPECT_EQ(RunZobrix(m), 5);
  EXPECT_NE(m.RuntimeErrorReport().find(FileInUseReason), std::string::npos)
      << m.RuntimeErrorReport();
  EXPECT_EQ(ReadFile(path), image);
  EXPECT_FALSE(m.taken_over());  // no editor was shown
  EXPECT_TRUE(WorkFilesLeft(m).empty());
}

TEST(RewriteReadOnlyTest, RenameOfAReadOnlyInputStillEndsWithAccessDenied) {
  TempDir dir;
  const std::string path = dir.File("game.gb");
  const std::string image = PlainRom(32768, 12);
  WriteFile(path, image);
  SetFileProtection(path, 0444);
  TestMachine m({"e", path});
  m.PushKeys("X\r");
  EXPECT_EQ(RunZobrix(m), 5);
  EXPECT_EQ(ReadFile(path), image);
  EXPECT_EQ(FileProtection(path), ProtectionOfMode(0444));
}

}  // namespace
}  // namespace zobrix::testing
