// Tests of the checksum repair command (c): the values and percentages it
// prints, the bytes it repairs, its attribute rules and its guards.
#include "rewrite/repair_checksum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>

#include "rewrite/repair_checksum_images.h"
#include "rewrite/rewrite_fixture.h"
#include "shell/screens/screen_image.h"

namespace zobrix::testing {
namespace {

// Formats with snprintf and not with WordToHex, so the expected screen text does not depend on the
// function under test. Four digits and the closing zero fit in the eight bytes.
std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Reads the stored word high byte first. The shift is added to both offsets, for an image that
// does not begin at the start of the file.
std::uint16_t StoredChecksum(const std::string& file, std::size_t shift) {
  // Without the casts to an unsigned byte, a char of 0x80 or more could be sign-extended and its
  // set upper bits would spoil the combined word.
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(file[0x14E + shift]) << 8 |
                                    static_cast<std::uint8_t>(file[0x14F + shift]));
}

// Checks the final screen of a run that got as far as comparing the checksums, whether or not it
// repaired anything. Both outcomes share this layout and differ in the values and the message.
void ExpectValues(const TestMachine& m, std::uint16_t stored, std::uint16_t computed,
                  const std::string& message) {
  // The 34 columns are 27 of label with the dollar sign, four digits and three blanks. The blanks
  // matter on row 10: progress is shown in columns 27 to 33, and the digits end at column 31, so
  // the blanks wipe the last two characters of " 100.0%".
  EXPECT_EQ(m.TextAt(1, 10, 34), "Stored     CheckSum Code: $" + Hex(stored) + "   ");
  EXPECT_EQ(m.TextAt(1, 11, 34), "Calculated CheckSum Code: $" + Hex(computed) + "   ");
  EXPECT_EQ(m.RowText(12), std::string(80, ' '));
  // One column more than the message is read, so that leftover text directly behind it would fail
  // the check.
  EXPECT_EQ(m.TextAt(1, 13, static_cast<int>(message.size()) + 1), message + " ");
  EXPECT_EQ(m.AttributeAt(1, 13), 0x0A);  // light green on black
  EXPECT_EQ(m.AttributeAt(1, 10), 0x0A);
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), 14);
  EXPECT_EQ(m.page().text_attribute(), 0x07);  // light grey again at the end
  // The head of the usage screen must still be in the colour segment unchanged, which shows that
  // the command's output stayed clear of it.
  EXPECT_EQ(std::memcmp(m.page().Segment(ColourSegment).data(), UsageScreenImage().data(),
                        ScreenHeadBytes),
            0);
}

TEST(RewriteChecksumTest, CorrectImageIsReportedAndOnlyItsAttributesChange) {
  TempDir dir;
  const std::string path = dir.File("good.gb");
  const std::string image = PlainRom(32768);
  WriteFile(path, image);
  SetMode(path, 0444);
  TestMachine m({"c", path});
  EXPECT_EQ(RunZobrix(m), 0);
  const std::uint16_t sum = tools::ComputeGlobalChecksum(image);
  ExpectValues(m, sum, sum, "Checksum Correct!");
  EXPECT_EQ(ReadFile(path), image);
  // Archive only: read-only is gone.
  EXPECT_EQ(m.files().GetAttributes(path)->byte, attribute::Archive);
  ExpectOwnerMayWrite(path);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
}

TEST(RewriteChecksumTest, WrongImageIsRepairedInPlaceAtTheTwoChecksumBytes) {
  TempDir dir;
  const std::string path = dir.File("bad.gb");
  const std::string image = WrongImage();
  WriteFile(path, image);
  SetMode(path, 0444);
  TestMachine m({"C", path});
  EXPECT_EQ(RunZobrix(m), 0);
  const std::uint16_t sum = tools::ComputeGlobalChecksum(image);
  ExpectValues(m, StoredChecksum(image, 0), sum, "Checksum Correctted!");
  std::string expected = image;
  expected[0x14E] = static_cast<char>(sum >> 8);
  expected[0x14F] = static_cast<char>(sum & 0xFF);
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(m.files().GetAttributes(path)->byte, attribute::Archive);
  ExpectOwnerMayWrite(path);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"bad.gb"}));

  TestMachine again({"c", path});
  EXPECT_EQ(RunZobrix(again), 0);
  EXPECT_EQ(again.TextAt(1, 13, 17), "Checksum Correct!");
}

TEST(RewriteChecksumTest, WrongImageWithOutputLeavesTheInputAndWritesTheCopy) {
  TempDir dir;
  const std::string input = dir.File("bad.gb");
  const std::string output = dir.File("fixed.gb");
  const std::string image = WrongImage();
  WriteFile(input, image);
  SetMode(input, 0444);
  TestMachine m({"c", input, output});
  EXPECT_EQ(RunZobrix(m), 0);
  const std::uint16_t sum = tools::ComputeGlobalChecksum(image);
  ExpectValues(m, StoredChecksum(image, 0), sum, "Checksum Correctted!");
  EXPECT_EQ(ReadFile(input), image);
  // The input ends with no attributes: no longer read-only.
  ExpectOwnerMayWrite(input);
  const std::string repaired = ReadFile(output);
  EXPECT_EQ(StoredChecksum(repaired, 0), sum);
  EXPECT_EQ(repaired.substr(0, 0x14E), image.substr(0, 0x14E));
  EXPECT_EQ(repaired.substr(0x150), image.substr(0x150));
  EXPECT_EQ(m.files().GetAttributes(output)->byte, attribute::Archive);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"bad.gb", "fixed.gb"}));
}

// The copier header is 512 bytes (0x200), so the checksum bytes move from 0x14E to 0x34E. The
// header is also left out of the sum, and comparing the whole file proves that it was not touched.
TEST(RewriteChecksumTest, HeaderedImageIsRepairedBehindItsUnchangedHeader) {
  TempDir dir;
  const std::string path = dir.File("headered.gb");
  const std::string file = tools::WithCopierHeader(WrongImage());
  WriteFile(path, file);
  TestMachine m({"c", path});
  EXPECT_EQ(RunZobrix(m), 0);
  const std::uint16_t sum = tools::ComputeGlobalChecksum(file, 512);
  std::string expected = file;
  expected[0x34E] = static_cast<char>(sum >> 8);
  expected[0x34F] = static_cast<char>(sum & 0xFF);
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(RewriteChecksumTest, HeaderChecksumIsNeitherCheckedNorRepaired) {
  TempDir dir;
  const std::string path = dir.File("hdr.gb");
  std::string image = PlainRom(32768);
  // The order matters here. The header checksum byte is itself part of the global sum, so it has
  // to be spoiled before the sum is computed and stored; otherwise the image would count as wrong
  // and be repaired.
  image[0x14D] = static_cast<char>(image[0x14D] ^ 0xFF);  // wrong header checksum
  const std::uint16_t sum = tools::ComputeGlobalChecksum(image);
  image[0x14E] = static_cast<char>(sum >> 8);
  image[0x14F] = static_cast<char>(sum & 0xFF);
  WriteFile(path, image);
  TestMachine m({"c", path});
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.TextAt(1, 13, 17), "Checksum Correct!");
  EXPECT_EQ(ReadFile(path), image);
}

// The progress reports at row 10, columns 27 to 33, in the order shown.
std::vector<std::string> ProgressReports(const std::string& path) {
  // The watcher refers to this object, so it is declared before the machine and outlives it.
  FieldHistory field(27, 10, 7);
  WatchedMachine m({"c", path}, [&](const TextPage& page) { field.Look(page); });
  EXPECT_EQ(RunZobrix(m), 0);
  std::vector<std::string> reports;
  for (const std::string& value : field.values()) {
    // The same columns also show other text, such as part of the final checksum value, so only
    // texts with a point and a closing percent sign are kept. FieldHistory stores a value once per
    // change, so neighbouring blocks that round to the same text would give a single report.
    if (value.back() == '%' && value.find('.') != std::string::npos) reports.push_back(value);
  }
  return reports;
}

TEST(RewriteChecksumTest, ProgressCountsFileBytesWithTheCopierHeader) {
  TempDir dir;
  WriteFile(dir.File("h.gb"), tools::WithCopierHeader(PlainRom(32768)));
  const std::vector<std::string> reports = ProgressReports(dir.File("h.gb"));
  ASSERT_FALSE(reports.empty());
  // (512 + 2048) / 33,280 * 100 = 7.69...
  EXPECT_EQ(reports.front(), "   7.7%");
  EXPECT_EQ(reports.back(), " 100.0%");
  // The header counts towards the position but gets no report of its own.
  EXPECT_EQ(reports.size(), 16u);  // 32,768 bytes in 2048-byte blocks

  WriteFile(dir.File("p.gb"), PlainRom(10000));
  const std::vector<std::string> plain = ProgressReports(dir.File("p.gb"));
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain.front(), "  20.5%");  // 2048 / 10,000
  // The fifth and last block is short, 10,000 - 4 * 2048 = 1808 bytes, and must still end at
  // exactly 100.
  EXPECT_EQ(plain.back(), " 100.0%");
}

TEST(RewriteChecksumTest, ProgressOfA32KImageShowsItsHalvesRoundedUp) {
  TempDir dir;
  WriteFile(dir.File("p.gb"), PlainRom(32768));
  // Each block is 6.25 percent: every other report is an exact half.
  EXPECT_EQ(
      ProgressReports(dir.File("p.gb")),
      (std::vector<std::string>{"   6.3%", "  12.5%", "  18.8%", "  25.0%", "  31.3%", "  37.5%",
                                "  43.8%", "  50.0%", "  56.3%", "  62.5%", "  68.8%", "  75.0%",
                                "  81.3%", "  87.5%", "  93.8%", " 100.0%"}));
}

TEST(RewriteChecksumTest, FileWithinOneBlockShowsOneReportOf100) {
  TempDir dir;
  WriteFile(dir.File("small.gb"), PlainRom(2000));
  EXPECT_EQ(ProgressReports(dir.File("small.gb")), (std::vector<std::string>{" 100.0%"}));
}

// Length alone does not decide this: other tests have PlainRom images of 2000 and 10,000 bytes
// accepted. The error is shown on the screen while the exit code stays 0.
TEST(RewriteChecksumTest, FileThatIsNoRomGetsTheSizeError) {
  TempDir dir;
  const std::string path = dir.File("text.txt");
  const std::string content(5000, 'T');
  WriteFile(path, content);
  TestMachine m({"c", path});
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.TextAt(1, 9, 28), "ERROR: Incorrect file size! ");
  EXPECT_EQ(m.AttributeAt(1, 9), 0x0A);
  EXPECT_EQ(m.CursorRow(), 10);
  EXPECT_EQ(ReadFile(path), content);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
}

TEST(RewriteChecksumTest, ReadOnlyOutputEndsWithAccessDeniedAndStaysAsItWas) {
  TempDir dir;
  const std::string input = dir.File("bad.gb");
  const std::string output = dir.File("out.gb");
  WriteFile(input, WrongImage());
  WriteFile(output, "older output");
  SetMode(output, 0444);
  TestMachine m({"c", input, output});
  EXPECT_EQ(RunZobrix(m), 5);
  EXPECT_FALSE(m.RuntimeErrorReport().empty());
  EXPECT_EQ(ReadFile(output), "older output");
  ExpectMode(output, 0444);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"bad.gb", "out.gb"}));
}

// Without a file argument the name is empty, so the message shows two quotes with nothing between
// them.
TEST(RewriteChecksumTest, EmptyArgumentIsAMissingFile) {
  TestMachine m({"c"});
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.TextAt(1, 9, 25), "ERROR: File not found '' ");
}

}  // namespace
}  // namespace zobrix::testing
