// The listing file is written whole into a replacement and put in place
// in one step: it replaces the older ZOBLIST.DOC with that file's
// permissions (its attributes on Windows), and a listing without images
// deletes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "report/host_file_state.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zobrix::testing {
namespace {

using namespace std::string_literals;

// The s suffix builds the string from the literal's full length. From a plain literal it would end
// at the zero byte, after 18 bytes, and the bytes behind it would go unchecked.
const std::string OldListing = "an older listing\r\n\x00\xFF kept byte for byte\r\n"s;

TEST(ListingReplacementTest, ReplacesTheOlderListingWithItsPermissions) {
  TempDir cwd, roms;
  ScopedChdir here(cwd.path());
  WriteFile(cwd.File("ZOBLIST.DOC"), OldListing);
#if defined(_WIN32)
  const std::uint32_t attributes = StateOf(cwd.File("ZOBLIST.DOC")).mode_or_attributes;
#else
  ASSERT_EQ(::chmod(cwd.File("ZOBLIST.DOC").c_str(), 0640), 0);
#endif
  WriteFile(roms.File("GAME.GB"), TitledRom("GAME"));
  TestMachine m({"l", roms.path()});
  m.PushKeys("F");
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  const std::string listing = ReadFile(cwd.File("ZOBLIST.DOC"));
  EXPECT_NE(listing.find("\r\nGAME     GB    GAME"), std::string::npos) << listing;
#if defined(_WIN32)
  // The file's own attributes, as its permissions are on POSIX.
  EXPECT_EQ(StateOf(cwd.File("ZOBLIST.DOC")).mode_or_attributes, attributes);
#else
  EXPECT_EQ(FileMode(cwd.File("ZOBLIST.DOC")), 0640u);
#endif
  EXPECT_EQ(ListDirectory(cwd.path()), std::vector<std::string>{"ZOBLIST.DOC"});
}

TEST(ListingReplacementTest, DirectoryWithoutImagesStillDeletesTheOlderListing) {
  TempDir cwd, roms;
  ScopedChdir here(cwd.path());
  WriteFile(cwd.File("ZOBLIST.DOC"), OldListing);
  WriteFile(roms.File("README"), "no image");
  TestMachine m({"l", roms.path()});
  m.PushKeys("F");
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  EXPECT_EQ(ListDirectory(cwd.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace zobrix::testing
