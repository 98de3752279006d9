// Tests of the add command (a): the header it writes, its refusals, the
// attributes, the progress, and the round trip with the remove command.
#include "rewrite/add_copier_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "rewrite/remove_copier_header.h"
#include "rewrite/rewrite_fixture.h"
#include "shell/screens/screen_image.h"
#include "support/case_names.h"
#include "support/page_checks.h"

namespace zobrix::testing {
namespace {

// Tests the add command from the size calculation up to complete runs. The table tests check the
// block count and the header built from it; the image tests run the command on a file and compare
// the result byte by byte with the header and the old contents. Further tests cover refused files,
// the way back through the remove command, and the progress meter as it changes during a run. The
// runs work on files in a temporary folder of their own.
const std::string SuccessLabel = "Smart Card Header added successfully";
// This label is expected for each refusal below, also for a text file or an image that is too
// short, which have no header at all.
const std::string RefusalLabel = "Smart Card Header already exists";

struct SizeCase {
  std::uint32_t image_size;
  std::uint8_t blocks;
  friend std::ostream& operator<<(std::ostream& out, const SizeCase& c) {
    return out << c.image_size << " bytes";
  }
};

class RewriteAddSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Checks the count by itself and then as the first byte of the header, whose other bytes must be
// zero.
TEST_P(RewriteAddSizeTest, SizeIn8KBlocksFollowsTheSizeTable) {
  EXPECT_EQ(SizeIn8KBlocks(GetParam().image_size), GetParam().blocks) << GetParam().image_size;
  const CopierHeader header = BuildCopierHeader(GetParam().image_size);
  EXPECT_EQ(header[0], GetParam().blocks);
  for (std::size_t i = 1; i < header.size(); ++i) ASSERT_EQ(header[i], 0) << i;
}

// The sizes sit on both sides of each step: 65535 still gives 4, 65536 gives 8. Sizes between two
// steps take the lower one, so 98304 gives 8 and not 12, and 820 bytes still count as 4. From
// 1048576 on the byte is 0.
INSTANTIATE_TEST_SUITE_P(
    RewriteTable, RewriteAddSizeTest,
    ::testing::Values(SizeCase{820, 4}, SizeCase{32768, 4}, SizeCase{65535, 4}, SizeCase{65536, 8},
                      SizeCase{98304, 8},  // 96 KB: like 64 KB
                      SizeCase{131071, 8}, SizeCase{131072, 16}, SizeCase{262143, 16},
                      SizeCase{262144, 32}, SizeCase{524287, 32}, SizeCase{524288, 64},
                      SizeCase{1048575, 64}, SizeCase{1048576, 0}, SizeCase{4194304, 0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) {
      return CaseName("Size", info.param.image_size);
    });

class RewriteAddImageTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RewriteAddImageTest, PlainImageGetsTheHeaderInFrontOfItUnchanged) {
  TempDir dir;
  const std::string path = dir.File("game.gb");
  const std::string image = PlainRom(GetParam().image_size);
  WriteFile(path, image);
  TestMachine m({"a", path});
  EXPECT_EQ(RunZobrix(m), 0);
  const std::string result = ReadFile(path);
  // An ASSERT, because the substr calls below throw when the result is shorter than their start
  // position.
  ASSERT_EQ(result.size(), image.size() + 512);
  EXPECT_EQ(static_cast<std::uint8_t>(result[0]), GetParam().blocks);
  EXPECT_EQ(result.substr(1, 511), std::string(511, '\0'));
  EXPECT_EQ(result.substr(512), image);
  EXPECT_TRUE(ScreenHeadIs(m, HelpFrameImage()));
  ExpectMeter(m, 100, SuccessLabel);
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), 12);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"game.gb"}));
}

INSTANTIATE_TEST_SUITE_P(RewriteImages, RewriteAddImageTest,
                         ::testing::Values(SizeCase{32768, 0x04}, SizeCase{98304, 0x08},
                                           SizeCase{1048576, 0x00}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           return CaseName("Size", info.param.image_size);
                         });

TEST(RewriteAddTest, RefusesHeaderedImagesAndFilesThatAreNoRom) {
  const std::vector<std::string> contents = {
      tools::WithCopierHeader(PlainRom(32768)),
      std::string(4000, 'x'),  // a text file
      PlainRom(32768).substr(0, 819),
  };
  for (const std::string& content : contents) {
    TempDir dir;
    const std::string path = dir.File("file.gb");
    WriteFile(path, content);
    // The read-only mode has to survive as well: a refusal leaves both contents and attributes
    // alone.
    SetMode(path, 0444);
    TestMachine m({"a", path});
    EXPECT_EQ(RunZobrix(m), 0);
    EXPECT_EQ(ReadFile(path), content);
    ExpectMode(path, 0444);
    EXPECT_TRUE(ScreenHeadIs(m, HelpFrameImage()));
    ExpectMeter(m, 0, RefusalLabel);
    EXPECT_EQ(m.CursorRow(), 12);
    EXPECT_TRUE(WorkFilesLeft(m).empty());
  }
}

TEST(RewriteAddTest, RoundTripWithRemoveGivesTheImageBack) {
  for (std::uint32_t size : {32768u, 65536u, 131072u, 262144u, 524288u}) {
    TempDir dir;
    const std::string path = dir.File("trip.gb");
    const std::string image = PlainRom(size, size);
    WriteFile(path, image);
    {
      // The inner block ends the first machine before the second one starts on the same file.
      TestMachine m({"a", path});
      EXPECT_EQ(RunZobrix(m), 0);
    }
    // Shows that the first run really added a header, for 32768 bytes a file of 33280. If neither
    // command did anything, the final comparison alone would still pass.
    EXPECT_TRUE(IsHeaderedFileSize(static_cast<std::uint32_t>(ReadFile(path).size())));
    TestMachine m({"r", path});
    EXPECT_EQ(RunZobrix(m), 0);
    EXPECT_EQ(ReadFile(path), image) << size;
  }
}

TEST(RewriteAddTest, MeterCountsFromZeroAndTheHeaderOnlyInPass2) {
  TempDir dir;
  const std::string path = dir.File("zelda.gb");
  WriteFile(path, PlainRom(32768));
  FieldHistory percent(52, 11, 3);
  FieldHistory label(1, 9, 58);
  bool cursor_hidden = false;
  // The callback holds references to the two histories and the flag, so they are declared before
  // the machine and outlive it.
  WatchedMachine m({"a", path}, [&](const TextPage& page) {
    percent.Look(page);
    label.Look(page);
    // The flag is set and not cleared again, so a cursor hidden for one moment is still known at
    // the end.
    if (!page.CursorVisible()) cursor_hidden = true;
  });
  EXPECT_EQ(RunZobrix(m), 0);
  // Pass 1 counts the 32,768 image bytes, pass 2 the 33,280 of the work
  // file, over 2 x 32,768.
  const std::vector<std::string> expected = ExpectedMeterHistory(0, 65536, 32768, 33280, 4092);
  std::vector<std::string> seen = percent.values();
  // The field may be blank before the meter is first drawn. That blank is dropped, as the expected
  // history starts with the first percentage.
  if (!seen.empty() && seen.front() == "   ") seen.erase(seen.begin());
  EXPECT_EQ(seen, expected);
  // The label is searched for in the history, because by the end of a run the success label has
  // taken its place.
  EXPECT_NE(std::find(label.values().begin(), label.values().end(),
                      MeterTopRow("Adding Smart Card Header...ZELDA.GB")),
            label.values().end());
  EXPECT_FALSE(cursor_hidden);  // the add command leaves the cursor on
}

}  // namespace
}  // namespace zobrix::testing
