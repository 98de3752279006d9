// Tests of the remove command (r): sizes, screens, attributes, guards and
// the progress it shows.
#include "rewrite/remove_copier_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include "rewrite/rewrite_fixture.h"
#include "shell/screens/screen_image.h"
#include "support/case_names.h"
#include "support/page_checks.h"

namespace zobrix::testing {
namespace {

const std::string SuccessLabel = "Smart Card Header successfully removed";
const std::string RefusalLabel = "No Smart Card Header Found";

class RewriteRemoveSizeTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RewriteRemoveSizeTest, EveryHeaderedSizeLosesItsFirst512Bytes) {
  TempDir dir;
  const std::string path = dir.File("any.bin");
  // Not a ROM image at all: the size alone decides.
  const std::string content = PatternBytes(GetParam());
  WriteFile(path, content);
  TestMachine m({"r", path});
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(path), content.substr(512));
  EXPECT_TRUE(ScreenHeadIs(m, UsageScreenImage()));
  ExpectMeter(m, 100, SuccessLabel);
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), 12);
  EXPECT_TRUE(m.page().CursorVisible());  // the exit clean-up shows it again
  EXPECT_TRUE(WorkFilesLeft(m).empty());
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"any.bin"}));
}

INSTANTIATE_TEST_SUITE_P(RewriteHeaderedFileSizes, RewriteRemoveSizeTest,
                         ::testing::Values(33280u, 66048u, 131584u, 262656u, 524800u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                           return CaseName("Size", info.param);
                         });

// Of every size up to 1 MiB and the header, exactly the five image sizes
// from 32 KiB to 512 KiB with the 512 header bytes count as headered.
TEST(RewriteRemoveTest, HeaderedFileSizesAreTheFiveStandardSizesPlus512) {
  std::vector<std::uint32_t> headered;
  for (std::uint32_t size = 0; size <= (1u << 20) + 512; ++size) {
    if (IsHeaderedFileSize(size)) headered.push_back(size);
  }
  EXPECT_EQ(headered, (std::vector<std::uint32_t>{32768 + 512, 65536 + 512, 131072 + 512,
                                                  262144 + 512, 524288 + 512}));
}

class RewriteRemoveRefusalTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RewriteRemoveRefusalTest, OtherSizesAreRefusedAndLeftUntouched) {
  TempDir dir;
  const std::string path = dir.File("rom.gb");
  const std::string content = GetParam() >= 33280
                                  ? tools::WithCopierHeader(PlainRom(GetParam() - 512))
                                  : PlainRom(GetParam());
  WriteFile(path, content);
  SetMode(path, 0444);
  TestMachine m({"r", path});
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(path), content);
  ExpectMode(path, 0444);
  EXPECT_TRUE(ScreenHeadIs(m, UsageScreenImage()));
  ExpectMeter(m, 0, RefusalLabel);
  EXPECT_EQ(m.RowText(8), std::string(80, ' '));
  EXPECT_EQ(m.CursorRow(), 12);
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
}

// A plain 32 KB image, a headered 1 MB image, and sizes next to a headered
// size.
INSTANTIATE_TEST_SUITE_P(RewriteSizes, RewriteRemoveRefusalTest,
                         ::testing::Values(32768u, 1048576u + 512u, 33281u, 66047u, 98304u + 512u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                           return CaseName("Size", info.param);
                         });

TEST(RewriteRemoveTest, MeterCountsBothPassesFromOneAndEndsThePassesAt98) {
  TempDir dir;
  const std::string path = dir.File("tetris.gb");
  WriteFile(path, PatternBytes(33280));
  FieldHistory percent(52, 11, 3);
  FieldHistory label(1, 9, 58);
  WatchedMachine m({"r", path}, [&](const TextPage& page) {
    percent.Look(page);
    label.Look(page);
  });
  EXPECT_EQ(RunZobrix(m), 0);
  // done starts at 1 over 2 x 33,280; each pass copies the 32,768 bytes
  // behind the header in 4092-byte blocks.
  const std::vector<std::string> expected = ExpectedMeterHistory(1, 66560, 32768, 32768, 4092);
  // The meter is drawn over a cleared page: the first value seen is blank.
  std::vector<std::string> seen = percent.values();
  if (!seen.empty() && seen.front() == "   ") seen.erase(seen.begin());
  EXPECT_EQ(seen, expected);
  // The last block of pass 2 leaves the meter at 98 before the success.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2], " 98");
  // While it works the label names the file in upper case, without its
  // directory.
  EXPECT_NE(std::find(label.values().begin(), label.values().end(),
                      MeterTopRow("Removing Smart Card Header...TETRIS.GB")),
            label.values().end());
}

TEST(RewriteRemoveTest, CursorIsHiddenWhileItWorks) {
  TempDir dir;
  const std::string path = dir.File("game.gb");
  WriteFile(path, PatternBytes(33280));
  bool hidden_while_meter_ran = false;
  WatchedMachine m({"r", path}, [&](const TextPage& page) {
    if (PageText(page, 52, 11, 3) == " 49" && !page.CursorVisible()) hidden_while_meter_ran = true;
  });
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_TRUE(hidden_while_meter_ran);
}

TEST(RewriteRemoveTest, MissingFileChangesNothing) {
  TempDir dir;
  TestMachine m({"r", dir.File("missing.gb")});
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.TextAt(1, 9, 23), "ERROR: File not found '");
}

}  // namespace
}  // namespace zobrix::testing
