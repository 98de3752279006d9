// Tests of the checksum repair command (c) that give a host directory a
// drive letter of its own (the POSIX drive table).
#include <gtest/gtest.h>

#include <string>

#include "rewrite/repair_checksum_images.h"
#include "rewrite/rewrite_fixture.h"

namespace zobrix::testing {
namespace {

TEST(RewriteChecksumTest, OutputOnTheCdromDriveStopsAfterTheWorkFileIsBuilt) {
  TempDir in_dir;
  TempDir cd_dir;
  const std::string input = in_dir.File("bad.gb");
  const std::string output = cd_dir.File("fixed.gb");
  const std::string image = WrongImage();
  WriteFile(input, image);
  TestMachine m({"c", input, output});
  m.AssignDrive('D', cd_dir.path());
  m.SetCdromDriveLetter('D');
  EXPECT_EQ(RunZobrix(m), 0);
  const std::string message = CdromMessage(output);
  EXPECT_EQ(m.TextAt(1, 9, static_cast<int>(message.size())), message);
  EXPECT_EQ(ReadFile(input), image);
  EXPECT_TRUE(ListDirectory(cd_dir.path()).empty());
  EXPECT_TRUE(WorkFilesLeft(m).empty());
}

}  // namespace
}  // namespace zobrix::testing
