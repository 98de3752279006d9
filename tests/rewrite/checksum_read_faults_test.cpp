// The checksum pass on an image with an unreadable byte: the progress
// stops where a pass of one 2048-byte read per block would stop it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/drive_table.h"
#include "platform/posix/file_system.h"
#include "rewrite/repair_checksum.h"
#include "support/temp_dir.h"
#include "support/unreadable_byte_sys_calls.h"

namespace zobrix {
namespace {

using testing::TempDir;
using testing::UnreadableByteSysCalls;
using testing::WriteFile;

struct FaultCase {
  std::string name;
  std::uint32_t size;
  RomKind kind;
  std::uint32_t unreadable;  // file offset
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class ChecksumReadFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Collects the positions reported until the read fails and compares them with the ends of the
// blocks that lie wholly before the unreadable byte. It fixes what the caller sees, whatever size
// the actual reads have.
TEST_P(ChecksumReadFaultTest, ProgressCoversTheWholeBlocksBeforeTheUnreadableByte) {
  const FaultCase& c = GetParam();
  TempDir work, dir;
  UnreadableByteSysCalls sys;
  posix::DriveTable drives(work.path());
  posix::PosixFileSystem files(drives, sys);
  const std::string path = dir.File("image.gb");
  WriteFile(path, std::string(c.size, '\x01'));
  File image = files.OpenRead(path);
  // The fault is set only after the image has been written and opened, so that it strikes the
  // reads of the checksum pass.
  sys.MakeUnreadable(c.unreadable, EIO);

  std::vector<std::uint32_t> positions;
  // Stays empty when nothing is thrown, so a pass that misses the fault fails the last comparison.
  std::optional<DosError> error;
  try {
    ComputeGlobalChecksum(image, c.kind, [&](std::uint32_t position, std::uint32_t size) {
      EXPECT_EQ(size, c.size);
      positions.push_back(position);
    });
  } catch (const IoError& e) {
    error = e.error();
  }
  // Block by block, the block that holds the unreadable byte fails and
  // every block before it has been reported.
  const std::uint32_t start = c.kind == RomKind::WithCopierHeader ? 512 : 0;
  std::vector<std::uint32_t> expected;
  // A block's end is the offset just behind it, so a block ending exactly at the unreadable byte
  // still counts. With the byte at 8192 four blocks are reported, with 6143 only two. Behind a
  // copier header the ends are 2560, 4608 and so on, and the byte at 10759 leaves five.
  for (std::uint32_t end = start + 2048; end <= c.unreadable; end += 2048) expected.push_back(end);
  EXPECT_EQ(positions, expected);
  EXPECT_EQ(error, DosError::DiskReadError);
}

// The large images put the fault deep into the file: 300000 leaves 146 whole blocks and 1 << 18
// leaves 128. Of the 70000 bytes 34 blocks are whole, and the fault lies in the remaining 368.
INSTANTIATE_TEST_SUITE_P(
    CartridgeTable, ChecksumReadFaultTest,
    ::testing::Values(FaultCase{"FirstByte", 65536, RomKind::Plain, 0},
                      FaultCase{"InsideTheFirstBlock", 65536, RomKind::Plain, 2000},
                      FaultCase{"AtABlockBoundary", 65536, RomKind::Plain, 4 * 2048},
                      FaultCase{"LastByteOfABlock", 65536, RomKind::Plain, 3 * 2048 - 1},
                      FaultCase{"InsideALaterPiece", 1 << 20, RomKind::Plain, 300000},
                      FaultCase{"AtAPieceBoundary", 1 << 20, RomKind::Plain, 1 << 18},
                      FaultCase{"InTheShortLastBlock", 70000, RomKind::Plain, 69999},
                      FaultCase{"BehindACopierHeader", 512 + 65536, RomKind::WithCopierHeader,
                                512 + 5 * 2048 + 7},
                      FaultCase{"InTheCopierHeadersLastBlock", 512 + 5000,
                                RomKind::WithCopierHeader, 512 + 4100}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zobrix
