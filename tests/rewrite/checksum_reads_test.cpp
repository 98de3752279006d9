// The stored and the computed global checksum of image files, read through
// the file.
#include "rewrite/repair_checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

using testing::TempDir;
using testing::WriteFile;
using Calls = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

class ChecksumsTest : public ::testing::Test {
 protected:
  // Each call writes a file of its own, numbered by the counter, so a test can hold several images
  // open at once.
  File Open(const std::string& bytes) {
    const std::string path = dir_.File("image" + std::to_string(count_++) + ".gb");
    WriteFile(path, bytes);
    return machine_.files().OpenRead(path);
  }
  // Runs the real pass over a file with these bytes. The callback is always passed but records its
  // position and size only if the test gave a list.
  std::uint16_t Compute(const std::string& bytes, RomKind kind, Calls* calls = nullptr) {
    File file = Open(bytes);
    return ComputeGlobalChecksum(file, kind, [&](std::uint32_t position, std::uint32_t size) {
      if (calls) calls->emplace_back(position, size);
    });
  }

  // Declared before the machine and so destroyed after it: the directory outlives the machine that
  // opened files in it.
  TempDir dir_;
  TestMachine machine_;
  int count_ = 0;
};

TEST_F(ChecksumsTest, ValuesOfUniformImages) {
  EXPECT_EQ(Compute(std::string(32768, '\0'), RomKind::Plain), 0x0000);
  // 32,766 bytes of 255, modulo 65536.
  EXPECT_EQ(Compute(std::string(32768, '\xFF'), RomKind::Plain), 0x7E02);
  // Two of the 32768 bytes are left out, so ones add up to 32766.
  EXPECT_EQ(Compute(std::string(32768, '\x01'), RomKind::Plain), 32766);
}

// Changes the bytes on both sides of the pair as well as the pair itself: 0x14D and 0x150 must
// count, 0x14E and 0x14F must not. This pins both ends of the gap.
TEST_F(ChecksumsTest, OnlyTheTwoStoredBytesAreLeftOut) {
  const std::string image = tools::BuildRom({});
  const std::uint16_t value = Compute(image, RomKind::Plain);
  // The tools compute the checksum from the string in memory, which gives a second result to hold
  // the pass over the file against.
  EXPECT_EQ(value, tools::ComputeGlobalChecksum(image));

  std::string stored_changed = image;
  stored_changed[0x14E] = static_cast<char>(stored_changed[0x14E] + 0x11);
  stored_changed[0x14F] = static_cast<char>(stored_changed[0x14F] + 0x22);
  EXPECT_EQ(Compute(stored_changed, RomKind::Plain), value);

  std::string header_checksum_changed = image;
  header_checksum_changed[0x14D] = static_cast<char>(header_checksum_changed[0x14D] + 1);
  // The cast wraps the expected value at 16 bits, as the checksum itself does, in case the sum
  // stood at 0xFFFF.
  EXPECT_EQ(Compute(header_checksum_changed, RomKind::Plain),
            static_cast<std::uint16_t>(value + 1));

  std::string neighbours_changed = image;
  neighbours_changed[0x150] = static_cast<char>(neighbours_changed[0x150] + 3);
  EXPECT_EQ(Compute(neighbours_changed, RomKind::Plain), static_cast<std::uint16_t>(value + 3));
}

TEST_F(ChecksumsTest, CopierHeaderIsNotSummedAndShiftsTheLeftOutBytes) {
  const std::string image = tools::BuildRom({});
  std::string headered = tools::WithCopierHeader(image);
  // Junk in the copier header, also where a plain image keeps its checksum.
  for (std::size_t i = 0; i < 512; ++i) headered[i] = static_cast<char>(0xA0 + i % 7);
  EXPECT_EQ(Compute(headered, RomKind::WithCopierHeader), Compute(image, RomKind::Plain));

  // Left out are the file offsets 034Eh and 034Fh, nothing else.
  std::string zeros(32768 + 512, '\0');
  zeros[0x34E] = '\xFF';
  zeros[0x34F] = '\xFF';
  EXPECT_EQ(Compute(zeros, RomKind::WithCopierHeader), 0);
  // This is 0x350, the first byte behind the pair that is left out, so it has to count again.
  zeros[0x14E + 512 + 2] = '\x05';
  EXPECT_EQ(Compute(zeros, RomKind::WithCopierHeader), 5);
  // Read as a plain image, the same file leaves out 014Eh-014Fh instead.
  EXPECT_EQ(Compute(zeros, RomKind::Plain), 0xFF + 0xFF + 5);
}

// The sum runs to the end of the file and not to the size given in the header: the zeros add
// nothing and the 100 appended ones give 100.
TEST_F(ChecksumsTest, BytesAfterTheNominalSizeAreSummed) {
  std::string image(32768, '\0');  // ROM size code 0: 32 KiB
  image.append(100, '\x01');
  EXPECT_EQ(Compute(image, RomKind::Plain), 100);
}

// The position is the end of the block in the file, and the last block may be short: 5000 bytes
// give 2048, 4096 and 5000. With a copier header the first position is 512 + 2048 = 2560, and the
// size counts the header too.
TEST_F(ChecksumsTest, ProgressAfterEveryBlockInFileBytes) {
  Calls plain;
  Compute(std::string(5000, '\0'), RomKind::Plain, &plain);
  EXPECT_EQ(plain, (Calls{{2048, 5000}, {4096, 5000}, {5000, 5000}}));

  Calls headered;
  Compute(std::string(512 + 4096, '\0'), RomKind::WithCopierHeader, &headered);
  EXPECT_EQ(headered, (Calls{{2560, 4608}, {4608, 4608}}));

  Calls whole;
  Compute(std::string(32768, '\0'), RomKind::Plain, &whole);
  ASSERT_EQ(whole.size(), 16u);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(whole[i], std::make_pair(static_cast<std::uint32_t>(2048 * (i + 1)), 32768u));
  }
}

// The sum would start at 512, behind the end of this 300-byte file. The result is 0 without an
// error, and no progress is reported.
TEST_F(ChecksumsTest, ImageEndingBeforeItsStartSumsNothing) {
  Calls calls;
  EXPECT_EQ(Compute(std::string(300, '\x07'), RomKind::WithCopierHeader, &calls), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ChecksumsTest, WorksWithoutProgressCallback) {
  File file = Open(std::string(3000, '\x02'));
  // The braces give an empty callback, which must not be called. The 2998 bytes that count, each
  // 2, make 5996.
  EXPECT_EQ(ComputeGlobalChecksum(file, RomKind::Plain, {}), 2 * (3000 - 2));
}

TEST_F(ChecksumsTest, StoredValueIsBigEndian) {
  // 0x150 bytes is the shortest image that still holds both stored bytes, so nothing behind them
  // is needed for the read.
  std::string image(0x150, '\0');
  image[0x14E] = '\x12';
  image[0x14F] = '\x34';
  File plain = Open(image);
  EXPECT_EQ(ReadStoredGlobalChecksum(plain, RomKind::Plain), 0x1234);

  std::string headered(512, '\0');
  headered += image;
  // The image inside still has 12 34 at these offsets from above. They are overwritten with other
  // values, so the result can come only from the shifted place in this file.
  headered[0x34E] = '\xAB';
  headered[0x34F] = '\x01';
  File shifted = Open(headered);
  EXPECT_EQ(ReadStoredGlobalChecksum(shifted, RomKind::WithCopierHeader), 0xAB01);
}

TEST_F(ChecksumsTest, FewerThanTwoStoredBytesIsADiskReadError) {
  // At 0x14E bytes neither stored byte is there, at 0x14F only the first. Half a value must be an
  // error as well and not a checksum.
  for (std::size_t size : {0x14Eu, 0x14Fu}) {
    File file = Open(std::string(size, '\0'));
    try {
      ReadStoredGlobalChecksum(file, RomKind::Plain);
      // ADD_FAILURE records the failure without throwing, so the catch below does not see it and
      // the loop still tries the other size.
      ADD_FAILURE() << "no error for " << size << " bytes";
    } catch (const IoError& error) {
      EXPECT_EQ(error.error(), DosError::DiskReadError);
    }
  }
}

}  // namespace
}  // namespace zobrix
