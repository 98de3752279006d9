// Tests of the block copy loop against a block-by-block copy when a read
// fails at a chosen byte or the disk fills at a chosen byte.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/posix/drive_table.h"
#include "platform/posix/file_system.h"
#include "rewrite/work_file.h"
#include "support/temp_dir.h"
#include "support/unreadable_byte_sys_calls.h"

namespace zobrix {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::UnreadableByteSysCalls;
using testing::WriteFile;

constexpr std::uint32_t Piece = 128 * 1024;

// A seam whose reads fail at one byte and whose writes stop at one byte of
// the file, as a full disk stops them.
class FaultySysCalls : public UnreadableByteSysCalls {
 public:
  void FillDiskAt(off_t offset) { full_at_ = offset; }

  ssize_t Write(int fd, const void* data, size_t count) override {
    const off_t at = full_at_ ? ::lseek(fd, 0, SEEK_CUR) : -1;
    if (at >= 0 && count > 0 && *full_at_ - at < static_cast<off_t>(count)) {
      if (at >= *full_at_) {
        errno = ENOSPC;
        return -1;
      }
      count = static_cast<size_t>(*full_at_ - at);
    }
    return UnreadableByteSysCalls::Write(fd, data, count);
  }

 private:
  std::optional<off_t> full_at_;
};

// Bytes that differ from their neighbours, so that a block from the wrong
// place shows.
std::string PatternOf(std::uint32_t size) {
  std::string bytes(size, '\0');
  for (std::uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + i / 509);
  return bytes;
}

struct CopyCase;
std::string HeaderOf(const CopyCase& c);

struct CopyCase {
  std::string name;
  std::uint32_t size;
  std::uint32_t block;
  std::uint32_t start = 0;
  std::optional<std::uint32_t> unreadable = std::nullopt;  // a source byte
  std::optional<std::uint32_t> full_at = std::nullopt;     // a destination byte
  std::uint32_t header = 0;  // bytes in the destination before the copy, as `a` writes them
  friend void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }
};

std::string HeaderOf(const CopyCase& c) {
  return std::string(c.header, '\x5A');
}

// What a copy of one block at a time gives: a step per block that reached
// the destination, the final empty read's 0 when nothing failed, and the
// destination's bytes.
struct Outcome {
  std::vector<std::uint32_t> steps;
  std::string destination;
  std::optional<DosError> error;
};

Outcome CopyBlockByBlock(const CopyCase& c) {
  const std::string source = PatternOf(c.size).substr(c.start);
  const auto length = static_cast<std::uint32_t>(source.size());
  Outcome expected;
  std::uint32_t readable = length;
  if (c.unreadable && *c.unreadable - c.start < length) readable = *c.unreadable - c.start;
  const std::uint32_t writable = c.full_at ? std::min(*c.full_at - c.header, length) : length;
  std::uint32_t done = 0;
  for (;;) {
    const std::uint32_t wanted = std::min(c.block, length - done);
    if (done + wanted > readable) {
      expected.error = DosError::DiskReadError;
      break;
    }
    if (done + wanted > writable) {
      expected.error = DosError::DiskWriteError;
      done = writable;  // the part of the block that fitted
      break;
    }
    done += wanted;
    expected.steps.push_back(wanted);
    if (wanted == 0) break;
  }
  expected.destination = HeaderOf(c) + source.substr(0, done);
  return expected;
}

class RewriteCopyFaultTest : public ::testing::TestWithParam<CopyCase> {
 protected:
  Outcome CopyWithFaults(const CopyCase& c) {
    WriteFile(dir_.File("source"), PatternOf(c.size));
    Outcome outcome;
    {
      File source = files_.OpenRead(dir_.File("source"));
      File destination = files_.Create(dir_.File("destination"));
      source.Seek(c.start);
      destination.Write(HeaderOf(c));
      if (c.unreadable) sys_.MakeUnreadable(*c.unreadable, EIO);
      if (c.full_at) sys_.FillDiskAt(*c.full_at);
      try {
        CopyBuffers buffers;
        CopyInBlocks(buffers, source, destination, c.block,
                     [&](std::uint32_t copied) { outcome.steps.push_back(copied); });
      } catch (const IoError& error) {
        outcome.error = error.error();
      }
    }
    sys_.MakeAllReadable();
    outcome.destination = ReadFile(dir_.File("destination"));
    return outcome;
  }

  TempDir work_, dir_;
  FaultySysCalls sys_;
  posix::DriveTable drives_{work_.path()};
  posix::PosixFileSystem files_{drives_, sys_};
};

TEST_P(RewriteCopyFaultTest, StepsAndBytesAreThoseOfABlockByBlockCopy) {
  const CopyCase& c = GetParam();
  const Outcome expected = CopyBlockByBlock(c);
  const Outcome copied = CopyWithFaults(c);
  EXPECT_EQ(copied.steps.size(), expected.steps.size());
  EXPECT_EQ(copied.steps, expected.steps);
  EXPECT_EQ(copied.error, expected.error);
  EXPECT_EQ(copied.destination.size(), expected.destination.size());
  EXPECT_TRUE(copied.destination == expected.destination);
}

INSTANTIATE_TEST_SUITE_P(
    RewriteTable, RewriteCopyFaultTest,
    ::testing::Values(
        CopyCase{"NoFaultOverManyPieces", 3 * Piece + 7, MeterBlockSize},
        CopyCase{"NoFaultExactMultipleOfPlainBlocks", 2 * Piece, PlainBlockSize},
        CopyCase{"UnreadableInTheFirstBlock", 20000, MeterBlockSize, 0, 100},
        CopyCase{"UnreadableInsideALaterPiece", 3 * Piece + 500, MeterBlockSize, 0,
                 2 * Piece + 5000},
        CopyCase{"UnreadableAtAPieceBoundary", 3 * Piece, PlainBlockSize, 0, Piece},
        CopyCase{"UnreadableInABlockAcrossTwoPieces", 2 * Piece, MeterBlockSize, 0, Piece + 10},
        CopyCase{"UnreadableAtABlockBoundaryOfALaterPiece", 3 * Piece, MeterBlockSize, 0,
                 40 * MeterBlockSize},
        CopyCase{"UnreadableBehindACopierHeader", 2 * Piece + 512, MeterBlockSize, 512,
                 512 + Piece + 3 * MeterBlockSize + 1},
        CopyCase{"DiskFullAtTheFirstByte", 20000, MeterBlockSize, 0, std::nullopt, 0},
        CopyCase{"DiskFullInsideALaterGatheredPiece", 3 * Piece, MeterBlockSize, 0, std::nullopt,
                 Piece + 70000},
        CopyCase{"DiskFullAtAGatheredPieceBoundary", 3 * Piece, MeterBlockSize, 0, std::nullopt,
                 2 * Piece},
        CopyCase{"DiskFullOnABlockEnd", 3 * Piece, MeterBlockSize, 0, std::nullopt,
                 40 * MeterBlockSize},
        CopyCase{"DiskFullInTheShortLastBlock", 10000, MeterBlockSize, 0, std::nullopt, 9000},
        CopyCase{"DiskFullOfPlainBlocksBehindACopierHeader", 2 * Piece + 512, PlainBlockSize, 512,
                 std::nullopt, Piece + 2 * PlainBlockSize - 1},
        // Behind a header written first, the first piece ends on the
        // destination's first piece boundary: the block across it began
        // in that piece.
        CopyCase{"NoFaultBehindAWrittenHeader", 3 * Piece + 7, MeterBlockSize, 0, std::nullopt,
                 std::nullopt, 512},
        CopyCase{"UnreadableInABlockAcrossTheFirstPieceBehindAWrittenHeader", 2 * Piece,
                 MeterBlockSize, 0, Piece - 512 + 40, std::nullopt, 512},
        CopyCase{"DiskFullBehindAWrittenHeaderInsideALaterPiece", 3 * Piece, MeterBlockSize, 0,
                 std::nullopt, 512 + Piece + 1000, 512}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zobrix
