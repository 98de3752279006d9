// One rule for a name that holds a backslash: on the host only '/'
// separates, so "x\ZOBLIST.DOC" is a file of its own name, an image like
// any other for the information screen, the rewriting commands and the
// listing alike; only the name ZOBLIST.DOC itself is the listing file.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

std::string ImageToRepair() {
  tools::RomRecipe recipe;
  recipe.title = "BACKSLASH";
  std::string image = tools::BuildRom(recipe);
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x5A);
  return image;
}

bool PageHolds(const TestMachine& m, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (m.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

struct NameCase {
  const char* name;
  std::string file_name;
  bool image;  // taken for an image by every command
  friend void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }
};

class BackslashNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(BackslashNameTest, InformationRewritingAndListingAgree) {
  const NameCase& c = GetParam();
  TempDir cwd, roms;
  ScopedChdir here(cwd.path());
  const std::string path = roms.File(c.file_name);
  const std::string image = ImageToRepair();
  WriteFile(path, image);

  TestMachine info({"i", path});
  EXPECT_EQ(RunZobrix(info), 0);
  EXPECT_EQ(PageHolds(info, "File not a Gameboy ROM"), !c.image);
  EXPECT_EQ(PageHolds(info, "BACKSLASH"), c.image);

  TestMachine repair({"c", path});
  EXPECT_EQ(RunZobrix(repair), 0) << repair.RuntimeErrorReport();
  EXPECT_EQ(ReadFile(path) != image, c.image) << "the checksum repair did not agree";

  TestMachine listing({"l", roms.path()});
  listing.PushKeys("F");
  EXPECT_EQ(RunZobrix(listing), 0) << listing.RuntimeErrorReport();
  const bool listed = PathExists(cwd.File("ZOBLIST.DOC"));
  EXPECT_EQ(listed, c.image);
  if (listed) {
    EXPECT_NE(ReadFile(cwd.File("ZOBLIST.DOC")).find(" 1 Gameboy Games Listed"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackslashNameTest,
    ::testing::Values(NameCase{"BackslashBeforeTheListingName", "x\\ZOBLIST.DOC", true},
                      NameCase{"LeadingBackslash", "\\zoblist.doc", true},
                      NameCase{"ListingNameItself", "ZOBLIST.DOC", false},
                      NameCase{"ListingNameInLowerCase", "zoblist.doc", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zobrix::testing
