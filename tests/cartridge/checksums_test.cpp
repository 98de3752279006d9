// The header checksum, the stored global checksum, and the global checksum
// summed over an image's bytes in pieces.
#include "cartridge/checksums.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "rom_builder.h"

namespace zobrix {
namespace {

// The global checksum of the bytes, added in pieces of piece bytes.
std::uint16_t Sum(const std::string& file, RomKind kind, std::size_t piece = 2048) {
  GlobalChecksum sum(kind);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  // Starts behind a copier header, where the sum's own position starts too; the two must agree or
  // the wrong bytes would be left out. A piece of 0 would never advance.
  for (std::size_t at = HeaderShift(kind); at < file.size(); at += piece) {
    sum.Add(std::span<const std::uint8_t>(bytes + at, std::min(piece, file.size() - at)));
  }
  return sum.Value();
}

TEST(HeaderChecksumTest, ComplementSumOfTheTwentyFiveBytes) {
  std::array<std::uint8_t, HeaderChecksumCoverage> bytes{};
  static_assert(HeaderChecksumCoverage == 25 && HeaderChecksumStart == 0x0134);
  EXPECT_EQ(ComputeHeaderChecksum(bytes), 0xE7);  // 25 times minus one: 256 - 25
  bytes.fill(0xFF);
  EXPECT_EQ(ComputeHeaderChecksum(bytes), 0x00);  // each byte takes away 256
  bytes.fill(0x00);
  bytes[0] = 0x01;
  // The single 1 lowers the all-zero result by one, from 0xE7 to 0xE6.
  EXPECT_EQ(ComputeHeaderChecksum(bytes), 0xE6);
  // Index 24 is address 0x014C, the last one covered; 0xE6 - 0xE6 leaves 0.
  bytes[24] = 0xE6;  // the version byte counts too
  EXPECT_EQ(ComputeHeaderChecksum(bytes), 0x00);

  // A built image: the check that its builder made at 0x014D.
  const std::string image = tools::BuildRom({});
  std::array<std::uint8_t, HeaderChecksumCoverage> header{};
  for (std::size_t i = 0; i < header.size(); ++i) {
    header[i] = static_cast<std::uint8_t>(image[0x134 + i]);
  }
  EXPECT_EQ(ComputeHeaderChecksum(header), static_cast<std::uint8_t>(image[0x14D]));
}

TEST(GlobalChecksumTest, StoredValueIsBigEndian) {
  const std::array<std::uint8_t, 2> stored = {0x12, 0x34};
  EXPECT_EQ(StoredGlobalChecksum(stored), 0x1234);
  // The bytes read in the wrong order would give 0x01AB.
  const std::array<std::uint8_t, 2> other = {0xAB, 0x01};
  EXPECT_EQ(StoredGlobalChecksum(other), 0xAB01);
}

TEST(GlobalChecksumTest, ValuesOfUniformImages) {
  EXPECT_EQ(Sum(std::string(32768, '\0'), RomKind::Plain), 0x0000);
  // 32,766 bytes of 255, modulo 65536.
  EXPECT_EQ(Sum(std::string(32768, '\xFF'), RomKind::Plain), 0x7E02);
  // The 32,768 bytes less the two stored ones, a sum that still fits 16 bits.
  EXPECT_EQ(Sum(std::string(32768, '\x01'), RomKind::Plain), 32766);
}

TEST(GlobalChecksumTest, OnlyTheTwoStoredBytesAreLeftOut) {
  const std::string image = tools::BuildRom({});
  const std::uint16_t value = Sum(image, RomKind::Plain);
  EXPECT_EQ(value, tools::ComputeGlobalChecksum(image));

  std::string stored_changed = image;
  // Both stored bytes change by different amounts, so counting either one or both would show in
  // the sum.
  stored_changed[0x14E] = static_cast<char>(stored_changed[0x14E] + 0x11);
  stored_changed[0x14F] = static_cast<char>(stored_changed[0x14F] + 0x22);
  EXPECT_EQ(Sum(stored_changed, RomKind::Plain), value);

  std::string neighbours_changed = image;
  // The bytes on either side of the stored pair must count: 1 + 3 = 4. This holds only while
  // neither byte wraps past 255 in the built image.
  neighbours_changed[0x14D] = static_cast<char>(neighbours_changed[0x14D] + 1);
  neighbours_changed[0x150] = static_cast<char>(neighbours_changed[0x150] + 3);
  EXPECT_EQ(Sum(neighbours_changed, RomKind::Plain), static_cast<std::uint16_t>(value + 4));
}

TEST(GlobalChecksumTest, CopierHeaderIsNotSummedAndShiftsTheLeftOutBytes) {
  const std::string image = tools::BuildRom({});
  std::string headered = tools::WithCopierHeader(image);
  // Fills the header with 0xA0 to 0xA6, which add up to 83,453; summed by mistake, they would move
  // the result by 17,917 modulo 65536.
  for (std::size_t i = 0; i < 512; ++i) headered[i] = static_cast<char>(0xA0 + i % 7);
  EXPECT_EQ(Sum(headered, RomKind::WithCopierHeader), Sum(image, RomKind::Plain));

  std::string zeros(32768 + 512, '\0');
  // 0x34E is 0x14E + 512, the first stored byte once the header has shifted the image.
  zeros[0x34E] = '\xFF';
  zeros[0x34F] = '\xFF';
  EXPECT_EQ(Sum(zeros, RomKind::WithCopierHeader), 0);
  // The first byte after the stored pair, at 0x350, so it counts.
  zeros[0x14E + 512 + 2] = '\x05';
  EXPECT_EQ(Sum(zeros, RomKind::WithCopierHeader), 5);
  // Read as a plain image, the bytes left out are the zeros at 0x14E and 0x14F, and the two 0xFF
  // bytes now count: 255 + 255 + 5 = 515.
  EXPECT_EQ(Sum(zeros, RomKind::Plain), 0xFF + 0xFF + 5);
}

// Pieces of any length give the same sum, also where a piece ends between
// the two stored bytes or right at them.
TEST(GlobalChecksumTest, PiecesOfAnyLengthGiveTheSameSum) {
  const std::string image = tools::BuildRom({});
  const std::uint16_t whole = Sum(image, RomKind::Plain, image.size());
  // A first piece of 0x14E bytes ends just before the stored pair and one of 0x14F ends between
  // its two bytes; pieces of 1 bring each of them alone.
  for (const std::size_t piece : {1u, 7u, 16u, 0x14Eu, 0x14Fu, 2048u, 5000u}) {
    EXPECT_EQ(Sum(image, RomKind::Plain, piece), whole) << piece;
  }
  const std::string headered = tools::WithCopierHeader(image);
  // Pieces are counted from behind the header, so 0x14E and 0x14F cut at the stored pair here as
  // well, and the plain image's sum must come out.
  for (const std::size_t piece : {1u, 3u, 0x14Eu, 0x14Fu, 2048u}) {
    EXPECT_EQ(Sum(headered, RomKind::WithCopierHeader, piece), whole) << piece;
  }
}

// With a copier header the position counts from the start of the file, so it is 512 before any
// byte is added and 512 + 100 = 612 after the array. An empty piece must leave it there.
TEST(GlobalChecksumTest, PositionFollowsTheBytesAdded) {
  GlobalChecksum sum(RomKind::WithCopierHeader);
  EXPECT_EQ(sum.position(), 512u);
  EXPECT_EQ(sum.Value(), 0);
  const std::array<std::uint8_t, 100> bytes{};
  sum.Add(bytes);
  EXPECT_EQ(sum.position(), 612u);
  sum.Add({});
  EXPECT_EQ(sum.position(), 612u);
}

}  // namespace
}  // namespace zobrix
