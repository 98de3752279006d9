// Images that end inside the cartridge header: the checksum repair (c) and
// the rename (e) read header bytes that such a file never had. The run
// ends with the disk read error for that reason, not for a change that
// never happened, and the file stays as it was.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "rewrite/rewrite_fixture.h"
#include "support/case_names.h"

namespace zobrix::testing {
namespace {

enum class Outcome { Works, EndsInsideHeader, NotRom };

struct ShortImageCase {
  const char* name;
  bool copier_header;
  std::uint32_t size;  // in file bytes, the copier header included
  Outcome checksum;    // c needs the stored checksum at 0x014E-0x014F
  Outcome rename;      // e needs the title buffer at 0x0134-0x0144
  friend void PrintTo(const ShortImageCase& c, std::ostream* out) { *out << c.name; }
};

// The first size bytes of an image (behind a copier header if asked).
std::string ShortImage(const ShortImageCase& c) {
  const std::string whole = PlainRom(32768, 9);
  return (c.copier_header ? tools::WithCopierHeader(whole) : whole).substr(0, c.size);
}

const std::string EndsInsideHeader = "the file ends inside the cartridge header";

class RewriteShortImageTest : public ::testing::TestWithParam<ShortImageCase> {
 protected:
  // Runs the command on the image and checks what every outcome shares.
  void RunOn(const std::vector<std::string>& arguments, std::string_view keys, Outcome outcome) {
    WriteFile(path_, image_);
    TestMachine m(arguments);
    m.PushKeys(keys);
    const int code = RunZobrix(m);
    if (outcome == Outcome::EndsInsideHeader) {
      EXPECT_EQ(code, 100);
      EXPECT_EQ(m.RuntimeErrorReport(), "100 " + path_ + ": " + EndsInsideHeader);
      EXPECT_EQ(ReadFile(path_), image_);
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(m.RuntimeErrorReport(), "");
    }
    if (outcome == Outcome::NotRom) {
      EXPECT_EQ(m.TextAt(1, 9, 27), "ERROR: Incorrect file size!");
      EXPECT_EQ(ReadFile(path_), image_);
    }
    EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"short.gb"});
    page_row_13_ = m.RowText(13);
  }

  TempDir dir_;
  const std::string path_ = dir_.File("short.gb");
  const std::string image_ = ShortImage(GetParam());
  std::string page_row_13_;
};

TEST_P(RewriteShortImageTest, ChecksumRepairNamesTheMissingChecksumBytes) {
  RunOn({"c", path_}, "", GetParam().checksum);
  if (GetParam().checksum != Outcome::Works) return;
  // The stored value is that of the whole image: the cut one is repaired.
  EXPECT_EQ(page_row_13_.substr(0, 20), "Checksum Correctted!");
  const std::string after = ReadFile(path_);
  const std::size_t checksum = (GetParam().copier_header ? 512 : 0) + 0x14E;
  EXPECT_EQ(after.size(), image_.size());
  EXPECT_EQ(after.substr(0, checksum), image_.substr(0, checksum));
  EXPECT_EQ(after.substr(checksum + 2), image_.substr(checksum + 2));
}

TEST_P(RewriteShortImageTest, RenameNamesTheMissingTitle) {
  RunOn({"e", path_}, "AB\r", GetParam().rename);
  if (GetParam().rename != Outcome::Works) return;
  const std::size_t shift = GetParam().copier_header ? 512 : 0;
  std::string expected = image_;
  expected.replace(shift + 0x134, 16, "AB" + std::string(14, ' '));
  // A header checksum that was right is kept right; a cut file has none.
  if (expected.size() > shift + 0x14D) {
    expected[shift + 0x14D] = static_cast<char>(tools::ComputeHeaderChecksum(expected, shift));
  }
  EXPECT_EQ(ReadFile(path_), expected);
}

// Behind a copier header the title ends at file offset 0x0345 (837) and the
// stored checksum at 0x0350 (848); 820 is the smallest image at all.
INSTANTIATE_TEST_SUITE_P(
    Table, RewriteShortImageTest,
    ::testing::Values(
        ShortImageCase{"Plain819", false, 819, Outcome::NotRom, Outcome::NotRom},
        ShortImageCase{"Plain820", false, 820, Outcome::Works, Outcome::Works},
        ShortImageCase{"Plain848", false, 848, Outcome::Works, Outcome::Works},
        ShortImageCase{"Headered819", true, 819, Outcome::NotRom, Outcome::NotRom},
        ShortImageCase{"Headered820", true, 820, Outcome::EndsInsideHeader,
                       Outcome::EndsInsideHeader},
        ShortImageCase{"Headered830", true, 830, Outcome::EndsInsideHeader,
                       Outcome::EndsInsideHeader},
        ShortImageCase{"Headered836", true, 836, Outcome::EndsInsideHeader,
                       Outcome::EndsInsideHeader},
        ShortImageCase{"Headered837", true, 837, Outcome::EndsInsideHeader, Outcome::Works},
        ShortImageCase{"Headered846", true, 846, Outcome::EndsInsideHeader, Outcome::Works},
        ShortImageCase{"Headered847", true, 847, Outcome::EndsInsideHeader, Outcome::Works},
        ShortImageCase{"Headered848", true, 848, Outcome::Works, Outcome::Works},
        ShortImageCase{"Headered849", true, 849, Outcome::Works, Outcome::Works}),
    NameOfParam{});

}  // namespace
}  // namespace zobrix::testing
