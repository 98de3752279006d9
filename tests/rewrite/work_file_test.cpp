// Tests of the block copy loop, the progress percentage and the two commits.
#include "rewrite/work_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "rewrite/rewrite_fixture.h"
#include "shell/work_file_path.h"
#include "support/case_names.h"

namespace zobrix::testing {
namespace {

struct PercentCase {
  std::int32_t done;
  std::int32_t total;
  std::uint16_t percent;
  friend std::ostream& operator<<(std::ostream& out, const PercentCase& c) {
    return out << c.done << "/" << c.total;
  }
};

class RewriteProgressPercentTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(RewriteProgressPercentTest, RoundsHalvesAwayFromZero) {
  const PercentCase& c = GetParam();
  EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

INSTANTIATE_TEST_SUITE_P(
    RewriteTable, RewriteProgressPercentTest,
    ::testing::Values(PercentCase{1, 1000, 0},      // the remove command's start
                      PercentCase{0, 66560, 0},     // the add command's start
                      PercentCase{1, 200, 1},       // 0.5
                      PercentCase{1, 400, 0},       // 0.25
                      PercentCase{15, 1000, 2},     // 1.5
                      PercentCase{25, 1000, 3},     // 2.5, not 2
                      PercentCase{1, 8, 13},        // 12.5, not 12
                      PercentCase{5, 8, 63},        // 62.5, not 62
                      PercentCase{7, 8, 88},        // 87.5
                      PercentCase{995, 1000, 100},  // 99.5
                      PercentCase{1, 2, 50}, PercentCase{2, 2, 100},
                      PercentCase{65537, 66560, 98},    // last block of a remove of 33,280
                      PercentCase{66048, 65536, 101}),  // the add command overshoots
    [](const ::testing::TestParamInfo<PercentCase>& info) {
      return "Done" + std::to_string(info.param.done) + "Of" + std::to_string(info.param.total);
    });

class RewriteCopyInBlocksTest : public ::testing::Test {
 protected:
  TempDir dir;
  TestMachine m;

  std::vector<std::uint32_t> Copy(const std::string& content, std::uint32_t block_size) {
    WriteFile(dir.File("source"), content);
    std::vector<std::uint32_t> steps;
    {
      File source = m.OpenRead(dir.File("source"));
      File destination = m.Create(dir.File("destination"));
      CopyInBlocks(source, destination, block_size,
                   [&](std::uint32_t copied) { steps.push_back(copied); });
    }
    EXPECT_EQ(ReadFile(dir.File("destination")), content);
    return steps;
  }
};

TEST_F(RewriteCopyInBlocksTest, StepRunsAfterEveryReadTheFinalEmptyOneIncluded) {
  EXPECT_EQ(Copy(PatternBytes(10), MeterBlockSize), (std::vector<std::uint32_t>{10, 0}));
  EXPECT_EQ(Copy(PatternBytes(4093), MeterBlockSize), (std::vector<std::uint32_t>{4092, 1, 0}));
  EXPECT_EQ(Copy("", PlainBlockSize), (std::vector<std::uint32_t>{0}));
}

TEST_F(RewriteCopyInBlocksTest, ExactMultipleOfTheBlockEndsWithOneEmptyRead) {
  EXPECT_EQ(Copy(PatternBytes(3 * 4092), MeterBlockSize),
            (std::vector<std::uint32_t>{4092, 4092, 4092, 0}));
  EXPECT_EQ(Copy(PatternBytes(2 * 2048), PlainBlockSize),
            (std::vector<std::uint32_t>{2048, 2048, 0}));
}

class RewriteCommitTest : public ::testing::Test {
 protected:
  TempDir dir;
  TestMachine m;
  Session session{m};

  File BuildWorkFile(const std::string& content) {
    File work = CreateWorkFile(session);
    work.Write(content);
    return work;
  }
};

TEST_F(RewriteCommitTest, WriteToTargetReplacesTheTargetAndLeavesNothingBeside) {
  WriteFile(dir.File("target.gb"), "old content");
  const std::string image = PatternBytes(9000);
  File work = BuildWorkFile(image);
  std::uint32_t copied = 0;
  WriteToTarget(session, dir.File("target.gb"), work, Attributes{attribute::Archive, 0},
                ReadOnlyDestination::Refuse, CommitCheck{}, PlainBlockSize,
                [&](std::uint32_t n) { copied += n; });
  EXPECT_EQ(ReadFile(dir.File("target.gb")), image);
  EXPECT_EQ(copied, image.size());
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"target.gb"}));
}

TEST_F(RewriteCommitTest, ReplaceInputRestoresTheSavedPermissionBitsAndClosesTheInput) {
  const std::string path = dir.File("game.gb");
  WriteFile(path, "old content");
  ::chmod(path.c_str(), 0440);
  const std::string image = PatternBytes(5000);
  File work = BuildWorkFile(image);
  std::optional<CommandInput> input = OpenCommandInput(m, path, LockWait::Wait);
  ASSERT_TRUE(input.has_value());
  ReplaceInput(session, *input, work, ReadOnlyDestination::Replace, MeterBlockSize, {});
  EXPECT_FALSE(input->file.IsOpen());
  EXPECT_EQ(ReadFile(path), image);
  EXPECT_EQ(FileMode(path), 0440u);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"game.gb"}));
}

TEST_F(RewriteCommitTest, DeleteWorkFileRemovesIt) {
  BuildWorkFile("abc");
  EXPECT_TRUE(m.TryOpenRead(std::string(WorkFilePath)).has_value());
  DeleteWorkFile(session);
  EXPECT_FALSE(m.TryOpenRead(std::string(WorkFilePath)).has_value());
}

TEST_F(RewriteCommitTest, CreateWorkFileReplacesALeftOverReadOnlyOne) {
  BuildWorkFile("left over from an earlier run");
  m.SetAttributes(std::string(WorkFilePath), attribute::ReadOnly);
  File work = BuildWorkFile("new");
  // The work file is read back through the descriptor that wrote it.
  work.Seek(0);
  char bytes[8] = {};
  EXPECT_EQ(work.Read(bytes, sizeof bytes), 3u);
  EXPECT_EQ(std::string(bytes, 3), "new");
}

}  // namespace
}  // namespace zobrix::testing
