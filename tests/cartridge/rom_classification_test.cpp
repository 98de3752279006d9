// ClassifyImage on a file's size and first bytes: size bound, logo places;
// the listing file's name.
#include "cartridge/rom_classification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/dos_pattern.h"
#include "rom_builder.h"

namespace zobrix {
namespace {

// Checks how ClassifyRom sorts a path into no ROM, a plain image or one behind a copier header.
// Test files are made from a layout of size and logo places, or from a built image, then written
// to disk and classified through a test machine. A file needs at least 820 bytes and an intact
// logo, and the plain place is preferred to the shifted one. Tests of the listing name use valid
// images, so that only the name can turn the answer to NotRom.
constexpr std::size_t PlainLogo = 0x0104;
// The plain place moved up by the 512 bytes of a copier header: 0x0104 + 0x0200.
constexpr std::size_t HeaderedLogo = 0x0304;

// size bytes of 0x55 with the standard logo at the chosen places; a
// corrupt index changes one byte of the logo at 0x0104 or 0x0304.
struct FileLayout {
  std::size_t size;
  bool logo_at_0104;
  bool logo_at_0304;
  // An index from 0 to 47; -1 matches no logo byte and leaves the logo whole.
  int corrupt_0104 = -1;
  int corrupt_0304 = -1;
};

std::vector<std::uint8_t> MakeBytes(const FileLayout& layout) {
  std::vector<std::uint8_t> bytes(layout.size, 0x55);
  auto put_logo = [&](std::size_t offset, int corrupt) {
    for (std::size_t i = 0; i < 48 && offset + i < bytes.size(); ++i) {
      std::uint8_t b = tools::StandardLogo[i];
      if (static_cast<int>(i) == corrupt) b ^= 0x01;
      bytes[offset + i] = b;
    }
  };
  if (layout.logo_at_0104) put_logo(PlainLogo, layout.corrupt_0104);
  if (layout.logo_at_0304) put_logo(HeaderedLogo, layout.corrupt_0304);
  return bytes;
}

// What a reader hands the model: the file's size and its first bytes.
RomKind Classify(const std::vector<std::uint8_t>& file) {
  const std::size_t head = std::min<std::size_t>(file.size(), ClassifiedHeadSize);
  return ClassifyImage(file.size(), std::span<const std::uint8_t>(file.data(), head));
}

RomKind Classify(const std::string& file) {
  return Classify(std::vector<std::uint8_t>(file.begin(), file.end()));
}

TEST(RomClassificationTest, LogoTableIsTheStandardBitmap) {
  EXPECT_TRUE(std::equal(NintendoLogo.begin(), NintendoLogo.end(), tools::StandardLogo));
  EXPECT_EQ(NintendoLogo.front(), 0xCE);
  EXPECT_EQ(NintendoLogo.back(), 0x3E);
}

TEST(RomClassificationTest, SizeBoundAndLogoPlaces) {
  const struct {
    const char* what;
    FileLayout layout;
    RomKind expected;
  } cases[] = {
      {"819 bytes, logo at 0104", {819, true, false}, RomKind::NotRom},
      {"819 bytes, logo at both", {819, true, true}, RomKind::NotRom},
      {"820 bytes, logo at 0104", {820, true, false}, RomKind::Plain},
      {"336 bytes, a whole plain header", {336, true, false}, RomKind::NotRom},
      {"820 bytes, logo at 0304 only", {820, false, true}, RomKind::WithCopierHeader},
      {"32 KiB, logo at 0304 only", {32768 + 512, false, true}, RomKind::WithCopierHeader},
      {"820 bytes, logo at both", {820, true, true}, RomKind::Plain},
      {"no logo", {32768, false, false}, RomKind::NotRom},
      {"first byte off at 0104", {32768, true, false, 0}, RomKind::NotRom},
      {"middle byte off at 0104", {32768, true, false, 23}, RomKind::NotRom},
      {"last byte off at 0104", {32768, true, false, 47}, RomKind::NotRom},
      {"last byte off at 0304", {32768, false, true, -1, 47}, RomKind::NotRom},
      {"first byte off at 0304", {32768, false, true, -1, 0}, RomKind::NotRom},
      {"0104 off by one byte, 0304 whole", {32768, true, true, 47}, RomKind::WithCopierHeader},
  };
  for (const auto& c : cases) EXPECT_EQ(Classify(MakeBytes(c.layout)), c.expected) << c.what;
}

TEST(RomClassificationTest, BuiltImagesWithAndWithoutCopierHeader) {
  const std::string image = tools::BuildRom({});
  EXPECT_EQ(Classify(image), RomKind::Plain);
  EXPECT_EQ(Classify(tools::WithCopierHeader(image)), RomKind::WithCopierHeader);
  EXPECT_EQ(HeaderShift(RomKind::Plain), 0u);
  EXPECT_EQ(HeaderShift(RomKind::WithCopierHeader), 512u);
}

// Only the first ClassifiedHeadSize bytes are looked at, and a logo cut
// off by the end of a short head does not count.
TEST(RomClassificationTest, HeadHoldsBothLogoPlaces) {
  static_assert(ClassifiedHeadSize >= HeaderedLogo + 48);
  const std::vector<std::uint8_t> headered = MakeBytes({32768, false, true});
  const std::span<const std::uint8_t> whole(headered.data(), ClassifiedHeadSize);
  EXPECT_EQ(ClassifyImage(headered.size(), whole), RomKind::WithCopierHeader);
  EXPECT_EQ(ClassifyImage(headered.size(), whole.first(HeaderedLogo + 47)), RomKind::NotRom);
  EXPECT_EQ(ClassifyImage(headered.size(), {}), RomKind::NotRom);
}

// A file beyond the 32-bit sizes of the file services (a disk image, say)
// is no image whatever its first bytes hold; up to that size it may be.
TEST(RomClassificationTest, FileBeyondFourGibibytesIsNoRom) {
  const std::vector<std::uint8_t> head = MakeBytes({ClassifiedHeadSize, true, false});
  constexpr std::uint64_t Largest = 0xFFFFFFFFu;
  EXPECT_EQ(ClassifyImage(Largest, head), RomKind::Plain);
  EXPECT_EQ(ClassifyImage(Largest + 1, head), RomKind::NotRom);
  EXPECT_EQ(ClassifyImage((std::uint64_t{1} << 32) + 1, head), RomKind::NotRom);
  EXPECT_FALSE(HasImageSize(819));
  EXPECT_TRUE(HasImageSize(820));
}

TEST(RomClassificationTest, ListingFileNameInAnyCaseAndPlace) {
  struct NameCase {
    const char* path;
    bool listing;
  };
  std::vector<NameCase> cases = {
      {"ZOBLIST.DOC", true},
      {"zoblist.doc", true},
      {"ZobList.Doc", true},
      {"/tmp/dir/zoblist.doc", true},
      {"zoblist.doc.gb", false},
      {"xzoblist.doc", false},
      // A DOS path splits at a backslash and after its drive.
      {"C:\\ZOBLIST.DOC", true},
      {"C:ZOBLIST.DOC", true},
      {"C:\\GAME.GB", false},
  };
#if defined(_WIN32)
  // On Windows either slash separates in every path.
  cases.push_back({"dir\\x\\ZOBLIST.DOC", true});
  cases.push_back({"\\zoblist.doc", true});
  cases.push_back({"dir\\zoblist.doc.gb", false});
#else
  // On POSIX only '/' separates: a backslash is part of the name.
  cases.push_back({"/tmp/dir/x\\ZOBLIST.DOC", false});
  cases.push_back({"\\zoblist.doc", false});
#endif
  for (const auto& c : cases)
    EXPECT_EQ(IsListingFileName(OwnFileName(c.path)), c.listing) << c.path;
}

}  // namespace
}  // namespace zobrix
