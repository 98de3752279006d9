// Tests of the block reader and the windowed reader against plain reads of
// the same files, with and without an unreadable byte.
#include "platform/files/block_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files/aligned_buffer.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/file_system.h"
#include "support/temp_dir.h"
#include "support/unreadable_byte_sys_calls.h"

namespace zobrix {
namespace {

using testing::FailingSysCalls;
using testing::TempDir;
using testing::UnreadableByteSysCalls;
using testing::WriteFile;

// MeterBlock is four bytes short of a page, so in one-page pieces the second block already runs
// from 4092 to 8183, across the boundary at 4096, and the reader has to join it from two pieces.
// PlainBlock goes into a page exactly twice.
constexpr std::uint32_t MeterBlock = 4092;
constexpr std::uint32_t PlainBlock = 2048;
constexpr std::uint32_t Page = 4096;
// The tests below count on this being a multiple of both 2048 and the host's page size: they
// divide by it to find the blocks in a piece, and an aligned buffer asked for this size must hold
// exactly this size.
constexpr std::uint32_t BigPiece = BlockReader::DefaultPieceSize;

// Bytes that differ from their neighbours, so that a block from the wrong
// place shows.
std::string PatternOf(std::uint32_t size) {
  std::string bytes(size, '\0');
  // Neighbours differ by 7 or 8, and i / 251 keeps the pattern from repeating every 256 bytes:
  // byte 0 is 0, byte 256 is 1 (1793 mod 256) and byte 4096 is 16, so a block that is off by a
  // whole page shows too.
  for (std::uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// What a loop of reads delivers: its blocks, and the error that ended it.
struct Delivery {
  std::vector<std::string> blocks;
  std::optional<std::string> error;  // the error's text
  // Only ReadWithBlockReader sets this. The comparison leaves it out, as the reference keeps it at
  // 0, and the test checks it by itself.
  std::uint32_t position_after = 0;
};

bool operator==(const Delivery& a, const Delivery& b) {
  return a.blocks == b.blocks && a.error == b.error;
}

// Failure messages give counts and the last block's length in place of the raw pattern bytes, so
// two deliveries that differ only in content print alike.
std::ostream& operator<<(std::ostream& out, const Delivery& d) {
  std::uint64_t bytes = 0;
  for (const std::string& block : d.blocks) bytes += block.size();
  out << d.blocks.size() << " blocks, " << bytes << " bytes";
  if (!d.blocks.empty()) out << ", last " << d.blocks.back().size();
  return out << (d.error ? ", then " + *d.error : ", no error");
}

// The reference: one read of a block at a time until a read yields no
// bytes or the end is reached.
Delivery ReadBlockByBlock(File& file, std::uint32_t block_size, std::optional<std::uint32_t> end) {
  Delivery d;
  // Starts where the file stands, since end is a position in the file and not a length.
  std::uint32_t position = file.Position();
  std::string buffer(block_size, '\0');
  try {
    for (;;) {
      std::uint32_t wanted = block_size;
      // Both values are unsigned, so the comparison must come before the subtraction: with
      // position 512 and end 300 the difference would wrap to a huge count instead of giving 0.
      // With end 7000 and blocks of 2048 the fourth read asks for 7000 - 6144 = 856 bytes.
      if (end) wanted = *end > position ? std::min(block_size, *end - position) : 0;
      if (wanted == 0) break;
      const std::uint32_t got = file.Read(buffer.data(), wanted);
      if (got == 0) break;
      // A short read is kept as a short block and the loop goes on; the end of the file shows only
      // in a read that yields 0.
      d.blocks.push_back(buffer.substr(0, got));
      position += got;
    }
  } catch (const IoError& error) {
    // Blocks delivered before the error stay in the result, so the comparison covers both how far
    // a reader came and what stopped it.
    d.error = error.what();
  }
  return d;
}

Delivery ReadWithBlockReader(File& file, std::uint32_t block_size, std::optional<std::uint32_t> end,
                             std::size_t piece_size) {
  Delivery d;
  BlockReader reader(file, block_size, end, piece_size);
  try {
    while (const auto block = reader.NextBlock()) {
      // The bytes are copied out at once, so the result does not depend on how long the reader
      // keeps a block in its memory.
      d.blocks.emplace_back(reinterpret_cast<const char*>(block->data()), block->size());
    }
  } catch (const IoError& error) {
    d.error = error.what();
  }
  // Taken after an error as well: the position must be the end of the last delivered block, even
  // when the reader has already read further ahead.
  d.position_after = reader.Position();
  return d;
}

struct BlockCase {
  std::string name;
  std::uint32_t size;
  std::uint32_t block;
  std::size_t piece;
  // An offset from the start of the file, not from the start field. With 512 + 3 * 2048 = 6656 and
  // start 512, the blocks at 512, 2560 and 4608 arrive and the one at 6656 fails.
  std::optional<off_t> unreadable = std::nullopt;
  std::uint32_t start = 0;
  std::optional<std::uint32_t> end = std::nullopt;
  // GoogleTest finds this through the argument's type and prints the case's name instead of a dump
  // of its bytes.
  friend void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }
};

class BlockReaderTest : public ::testing::TestWithParam<BlockCase> {
 protected:
  // Writes the same pattern and opens it anew on each call, so the reference and the reader under
  // test each have their own File standing at c.start.
  File OpenWithFault(const BlockCase& c) {
    const std::string path = dir_.File("image.gb");
    WriteFile(path, PatternOf(c.size));
    File file = files_.OpenRead(path);
    file.Seek(c.start);
    if (c.unreadable) sys_.MakeUnreadable(*c.unreadable, EIO);
    return file;
  }

  // The order of these members matters: drives_ is built from work_'s path, and files_ from
  // drives_ and sys_, so each must be declared after what it uses.
  TempDir work_, dir_;
  UnreadableByteSysCalls sys_;
  posix::DriveTable drives_{work_.path()};
  posix::PosixFileSystem files_{drives_, sys_};
};

TEST_P(BlockReaderTest, DeliversWhatABlockByBlockReadDelivers) {
  const BlockCase& c = GetParam();
  File reference_file = OpenWithFault(c);
  const Delivery expected = ReadBlockByBlock(reference_file, c.block, c.end);
  File file = OpenWithFault(c);
  const Delivery got = ReadWithBlockReader(file, c.block, c.end, c.piece);
  EXPECT_EQ(got, expected);
  // Checks the reference itself, so that two deliveries cannot agree by both missing the fault. An
  // empty optional compares less than any size, hence has_value first. Only the size is looked at,
  // so a case's fault must lie between its start and its end, or beyond the file.
  EXPECT_EQ(c.unreadable.has_value() && c.unreadable < c.size, expected.error.has_value());
  std::uint32_t delivered = 0;
  for (const std::string& block : got.blocks) delivered += block.size();
  // Holds where nothing is delivered too: StartBeyondTheEnd begins at 512 and must still stand
  // there, not at its end, 300.
  EXPECT_EQ(got.position_after, c.start + delivered);
}

// Every case as a block loop of the checksum (2048) or the copy (4092)
// would see it, read in one-page pieces (blocks of 4092 then straddle
// every piece) or in the large default pieces.
INSTANTIATE_TEST_SUITE_P(
    PlatformTable, BlockReaderTest,
    ::testing::Values(
        BlockCase{"EmptyFile", 0, MeterBlock, BigPiece},
        BlockCase{"OneByte", 1, MeterBlock, BigPiece},
        BlockCase{"OneByteShortOfABlock", MeterBlock - 1, MeterBlock, BigPiece},
        BlockCase{"ExactlyABlock", MeterBlock, MeterBlock, BigPiece},
        BlockCase{"OneByteOverABlock", MeterBlock + 1, MeterBlock, BigPiece},
        BlockCase{"ExactlyAPiece", BigPiece, MeterBlock, BigPiece},
        BlockCase{"ExactlyAPieceOfPlainBlocks", BigPiece, PlainBlock, BigPiece},
        BlockCase{"OneByteOverAPiece", BigPiece + 1, PlainBlock, BigPiece},
        BlockCase{"ManyPieces", 5 * BigPiece + 123, MeterBlock, BigPiece},
        BlockCase{"ManyPagePiecesStraddled", 40 * Page + 17, MeterBlock, Page},
        BlockCase{"WholeBlocksOverPagePieces", 30 * MeterBlock, MeterBlock, Page},
        BlockCase{"UnreadableFirstByte", 20000, MeterBlock, BigPiece, 0},
        BlockCase{"UnreadableInsideTheFirstBlock", 20000, MeterBlock, BigPiece, 100},
        BlockCase{"UnreadableAtABlockBoundary", 20000, MeterBlock, BigPiece, 3 * MeterBlock},
        BlockCase{"UnreadableLastByteOfABlock", 20000, PlainBlock, BigPiece, 2 * PlainBlock - 1},
        BlockCase{"UnreadableInsideALaterPiece", 3 * BigPiece, MeterBlock, BigPiece,
                  2 * BigPiece + 500},
        BlockCase{"UnreadableAtAPieceBoundary", 3 * BigPiece, PlainBlock, BigPiece, 2 * BigPiece},
        BlockCase{"UnreadableInAStraddlingBlock", 20 * Page, MeterBlock, Page, 5 * Page + 3},
        BlockCase{"UnreadableRightBehindAStraddlingBlock", 20 * Page, MeterBlock, Page,
                  2 * MeterBlock},
        BlockCase{"UnreadableInTheShortLastBlock", 10000, MeterBlock, BigPiece, 9000},
        BlockCase{"UnreadableBeyondTheEnd", 10000, PlainBlock, BigPiece, 12000},
        BlockCase{"EndInsideABlock", 10000, PlainBlock, BigPiece, std::nullopt, 0, 7000},
        BlockCase{"EndAtAPieceBoundary", BigPiece + 5000, PlainBlock, BigPiece, std::nullopt, 0,
                  BigPiece},
        BlockCase{"StartBehindACopierHeader", 40000, PlainBlock, BigPiece, std::nullopt, 512,
                  40000},
        BlockCase{"StartBeyondTheEnd", 300, PlainBlock, BigPiece, std::nullopt, 512, 300},
        BlockCase{"EndBeyondTheFile", 5000, PlainBlock, BigPiece, std::nullopt, 0, 9000},
        BlockCase{"UnreadableBehindACopierHeader", 40000, PlainBlock, Page, 512 + 3 * PlainBlock,
                  512, 40000}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

// Comparing deliveries cannot show how the bytes were fetched, so this test counts the read calls
// and looks at the addresses of the blocks.
TEST(PlatformBlockReaderTest, ReadsInLargePiecesIntoPageAlignedMemory) {
  TempDir work, dir;
  FailingSysCalls sys;
  posix::DriveTable drives(work.path());
  posix::PosixFileSystem files(drives, sys);
  const std::string path = dir.File("image.gb");
  WriteFile(path, PatternOf(8 * BigPiece + 5));
  File file = files.OpenRead(path);
  BlockReader reader(file, PlainBlock);
  // The baseline is taken after the open and the reader's construction, so only reads made by
  // NextBlock enter the difference.
  const int reads_before = sys.Count(FailingSysCalls::Call::Read);
  int blocks = 0;
  while (const auto block = reader.NextBlock()) {
    // A piece starts a page and holds whole blocks of 2048.
    if (blocks % (BigPiece / PlainBlock) == 0) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block->data()) % AlignedBuffer::PageSize(), 0u);
    }
    ++blocks;
  }
  EXPECT_EQ(blocks, 8 * BigPiece / PlainBlock + 1);
  // Eight full pieces; the ninth gets 5 bytes and then the end; one more
  // read after the short block yields nothing.
  EXPECT_EQ(sys.Count(FailingSysCalls::Call::Read) - reads_before, 8 + 2 + 1);
}

TEST(PlatformAlignedBufferTest, HoldsWholePagesFromAPageBoundary) {
  const std::size_t page = AlignedBuffer::PageSize();
  struct SizeCase {
    std::size_t asked;
    std::size_t held;
  };
  // Sizes round up to whole pages, so one byte over a page holds two, and a request for 0 bytes
  // still holds one page.
  const std::vector<SizeCase> sizes = {
      {0, page}, {1, page}, {page, page}, {page + 1, 2 * page}, {BigPiece, BigPiece}};
  for (const SizeCase& size : sizes) {
    AlignedBuffer buffer(size.asked);
    EXPECT_EQ(buffer.size(), size.held) << size.asked;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % page, 0u) << size.asked;
  }
}

// One read of the windowed reader: where, how many bytes.
struct PositionedRead {
  std::uint32_t position;
  std::uint32_t count;
};

struct WindowCase {
  std::string name;
  std::uint32_t size;
  std::optional<off_t> unreadable;
  std::vector<PositionedRead> reads;
  friend void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }
};

// The reference: each read asks the file for exactly its bytes.
Delivery ReadJustThoseBytes(File& file, const std::vector<PositionedRead>& reads) {
  Delivery d;
  try {
    for (const PositionedRead& read : reads) {
      std::string buffer(read.count, '\0');
      file.Seek(read.position);
      // Cut to what was read, so a read at the end stays in the list as a short or empty block: in
      // a file of 5000 bytes, {4990, 100} gives 10 bytes and {5000, 10} gives none. Unlike the
      // block loops, an empty read does not stop this one.
      buffer.resize(file.Read(buffer.data(), read.count));
      d.blocks.push_back(buffer);
    }
  } catch (const IoError& error) {
    d.error = error.what();
  }
  return d;
}

Delivery ReadThroughWindow(File& file, const std::vector<PositionedRead>& reads,
                           std::size_t window_size) {
  Delivery d;
  WindowedReader reader(file, window_size);
  try {
    for (const PositionedRead& read : reads) {
      std::string buffer(read.count, '\0');
      reader.Seek(read.position);
      buffer.resize(reader.Read(buffer.data(), read.count));
      // The position must follow the bytes handed out, not the bytes the window has fetched ahead.
      EXPECT_EQ(reader.Position(), read.position + buffer.size());
      d.blocks.push_back(buffer);
    }
  } catch (const IoError& error) {
    d.error = error.what();
  }
  return d;
}

class WindowedReaderTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowedReaderTest, ReadsWhatReadsOfJustThoseBytesRead) {
  const WindowCase& c = GetParam();
  TempDir work, dir;
  UnreadableByteSysCalls sys;
  posix::DriveTable drives(work.path());
  posix::PosixFileSystem files(drives, sys);
  const std::string path = dir.File("patch.ips");
  WriteFile(path, PatternOf(c.size));
  if (c.unreadable) sys.MakeUnreadable(*c.unreadable, EIO);
  File reference_file = files.OpenRead(path);
  const Delivery expected = ReadJustThoseBytes(reference_file, c.reads);
  // The same reads must come out alike for both sizes. Some are longer than the one-page window,
  // such as the 5000 bytes at 131000, so one filling of it cannot serve them.
  for (const std::size_t window :
       {std::size_t{Page}, std::size_t{WindowedReader::DefaultWindowSize}}) {
    File file = files.OpenRead(path);
    EXPECT_EQ(ReadThroughWindow(file, c.reads, window), expected) << "window " << window;
  }
}

// With byte 3000 unreadable, reads that stop at 2105 must succeed even if the window's own fetch
// ran into it. The read of 996 bytes at 2005 covers 2005 to 3000 and must fail, which leaves two
// blocks and an error, and {3001, 10} is not tried.
INSTANTIATE_TEST_SUITE_P(
    PlatformTable, WindowedReaderTest,
    ::testing::Values(
        WindowCase{"SmallReadsInOrder", 10000, std::nullopt, {{0, 5}, {5, 3}, {8, 2}, {10, 4000}}},
        WindowCase{"SeeksBackAndForth",
                   300000,
                   std::nullopt,
                   {{200000, 10}, {5, 3}, {299990, 20}, {131000, 5000}, {0, 300000}}},
        WindowCase{
            "ReadsAtAndPastTheEnd", 5000, std::nullopt, {{4990, 100}, {5000, 10}, {6000, 4}}},
        WindowCase{
            "ErrorAheadOfTheReadsIsNotTheirs", 200000, 3000, {{0, 5}, {5, 100}, {105, 2000}}},
        WindowCase{"ReadReachingTheUnreadableByteFails",
                   200000,
                   3000,
                   {{0, 5}, {5, 2000}, {2005, 996}, {3001, 10}}},
        WindowCase{
            "ReadsBehindTheUnreadableByteGoOn", 200000, 3000, {{0, 5}, {3001, 500}, {9000, 7}}},
        WindowCase{"UnreadableFirstByte", 9000, 0, {{1, 100}, {0, 1}}}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zobrix
