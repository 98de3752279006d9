// Tests of the block copy loop and the two commits.
#include "rewrite/work_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "rewrite/rewrite_fixture.h"
#include "shell/work_file_path.h"

namespace zobrix::testing {
namespace {

class RewriteCopyInBlocksTest : public ::testing::Test {
 protected:
  TempDir dir;
  TestMachine m;

  // Copies content from one file to another and returns the byte count passed to the callback at
  // each step. It also checks the copy itself, so the tests only compare the steps.
  std::vector<std::uint32_t> Copy(const std::string& content, std::uint32_t block_size) {
    WriteFile(dir.File("source"), content);
    std::vector<std::uint32_t> steps;
    {
      // The inner block destroys both File objects before the destination is read back by name.
      File source = m.files().OpenRead(dir.File("source"));
      File destination = m.files().Create(dir.File("destination"));
      CopyBuffers buffers;
      CopyInBlocks(buffers, source, destination, block_size,
                   [&](std::uint32_t copied) { steps.push_back(copied); });
    }
    EXPECT_EQ(ReadFile(dir.File("destination")), content);
    return steps;
  }
};

TEST_F(RewriteCopyInBlocksTest, StepRunsAfterEveryReadTheFinalEmptyOneIncluded) {
  // A short read does not end the loop, only an empty one does: 4093 bytes give 4092, then 1, then
  // 0. An empty source still runs the callback once, with 0.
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

TEST_F(RewriteCopyInBlocksTest, CopiesThroughKeptBuffersReuseTheirMemory) {
  // Two copies through the same buffers, as a run's two passes make them:
  // both exact, and the second one reads and writes through the memory
  // that the first one touched.
  CopyBuffers buffers;
  // Remembered so that the last check can tell whether the buffer was allocated anew during the
  // copies.
  const std::uint8_t* piece = buffers.Piece().data();
  // Three whole pieces and a rest of 7 bytes, then a content shorter than one piece: bytes left in
  // the buffer by the first copy would show if the second wrote more than it had read.
  const std::string first = PatternBytes(3 * CopyBuffers::PieceSize + 7);
  const std::string second = PatternBytes(CopyBuffers::PieceSize / 2).substr(5);
  for (const std::string* content : {&first, &second}) {
    WriteFile(dir.File("source"), *content);
    std::uint32_t copied = 0;
    {
      File source = m.files().OpenRead(dir.File("source"));
      File destination = m.files().Create(dir.File("destination"));
      CopyInBlocks(buffers, source, destination, MeterBlockSize,
                   [&](std::uint32_t n) { copied += n; });
    }
    EXPECT_EQ(copied, content->size());
    // Compared inside EXPECT_TRUE so that a failure does not print the whole contents.
    EXPECT_TRUE(ReadFile(dir.File("destination")) == *content);
  }
  EXPECT_EQ(buffers.Piece().data(), piece);
}

class RewriteCommitTest : public ::testing::Test {
 protected:
  TempDir dir;
  TestMachine m;
  // Declared after the machine it is built on, since members are initialised in order of
  // declaration.
  Session session{m};

  // Returns the work file still open and positioned behind the bytes just written; the tests hand
  // it to the commits without rewinding it.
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
  // With blocks of 2048 bytes, the 9000 bytes arrive as four full blocks and one of 808; the
  // callback's counts must add up to the full size.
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
  // Mode 0440 gives nobody write permission, so the commit has to get past it, as
  // ReadOnlyDestination::Replace asks, and still leave the same bits on the new content.
  SetMode(path, 0440);
  const std::string image = PatternBytes(5000);
  File work = BuildWorkFile(image);
  std::optional<CommandInput> input = OpenCommandInput(m, path, LockWait::Wait);
  ASSERT_TRUE(input.has_value());
  ReplaceInput(session, *input, work, ReadOnlyDestination::Replace, MeterBlockSize, {});
  EXPECT_FALSE(input->file.IsOpen());
  EXPECT_EQ(ReadFile(path), image);
  ExpectMode(path, 0440);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"game.gb"}));
}

TEST_F(RewriteCommitTest, DeleteWorkFileRemovesIt) {
  // The returned File is a temporary and is destroyed at the end of this statement, so no handle
  // is held when the file is deleted.
  BuildWorkFile("abc");
  EXPECT_TRUE(m.files().TryOpenRead(std::string(WorkFilePath)).has_value());
  DeleteWorkFile(session);
  EXPECT_FALSE(m.files().TryOpenRead(std::string(WorkFilePath)).has_value());
}

TEST_F(RewriteCommitTest, CreateWorkFileReplacesALeftOverReadOnlyOne) {
  BuildWorkFile("left over from an earlier run");
  // Makes the left-over read-only, so that creating the next work file has to replace it and not
  // fail.
  m.files().SetAttributes(std::string(WorkFilePath), Attributes{attribute::ReadOnly, 0});
  File work = BuildWorkFile("new");
  // The work file is read back through the descriptor that wrote it.
  work.Seek(0);
  char bytes[8] = {};
  // Asks for more than the new content holds: a count of 3 shows that nothing of the longer old
  // text remains.
  EXPECT_EQ(work.Read(bytes, sizeof bytes), 3u);
  EXPECT_EQ(std::string(bytes, 3), "new");
}

}  // namespace
}  // namespace zobrix::testing
