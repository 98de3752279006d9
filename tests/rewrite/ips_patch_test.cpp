// Tests of the IPS format code on buffers: the check of a whole patch, the
// output size, and the stretches of the patched image.
#include "rewrite/ips_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "rewrite/ips_test_support.h"
#include "rewrite/rewrite_fixture.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

// Runs patches built in memory, and real ones read from files, through the IPS code and compares
// its findings with values worked out by hand or by a second, plain apply. CheckIpsPatch comes
// first, as its list of records is what OutputSize and TakeIpsRecords work from. The records name
// their data by position in the patch, so a test that takes stretches keeps its own patch vector,
// while Check may let its temporary one go. PatchedImage goes the whole way: check, size,
// stretches, then the rest of the ROM. Tables cover the problems, sizes and small images, and
// single tests pin positions and stretch borders.
IpsCheck Check(const std::string& bytes) {
  return CheckIpsPatch(PatchBytes(bytes));
}

// The patched image as the command builds it: the records, then the rest of
// the ROM up to the output size.
std::string PatchedImage(const std::string& patch_bytes, const std::string& rom) {
  // Must outlive the stretches: those of kind Bytes point into this vector and hold no copy of the
  // data.
  const std::vector<std::uint8_t> patch = PatchBytes(patch_bytes);
  const IpsCheck check = CheckIpsPatch(patch);
  // EXPECT, not ASSERT: an ASSERT returns without a value, which a function returning a string
  // can't do. After a failed check the function therefore goes on and returns some image.
  EXPECT_TRUE(check.ok()) << static_cast<int>(check.problem);
  const auto rom_size = static_cast<std::uint32_t>(rom.size());
  const std::uint32_t size = check.patch.OutputSize(rom_size);
  const TakenRecords taken = TakeRecords(check.patch, patch, rom_size, size);
  std::string image = StretchBytes(taken.stretches, rom);
  // The ROM can fill the image only as far as both reach: a truncation may end the output before
  // the ROM's end, and a record may carry it beyond.
  const std::uint32_t rest_end = std::min(size, rom_size);
  // Guards the unsigned subtraction below, which would wrap if the records end at or behind
  // rest_end. With the record "x" at 1 and truncation 8, the stretches give "0x", the ROM resumes
  // at 2, and the 6 bytes "234567" follow.
  if (taken.rom_resumes_at < rest_end) {
    image += rom.substr(taken.rom_resumes_at, rest_end - taken.rom_resumes_at);
  }
  return image;
}

struct ProblemCase {
  const char* name;
  std::string bytes;
  IpsProblem problem;
  // GoogleTest finds this friend by the argument's type and prints the name on a failure, in place
  // of the raw patch bytes.
  friend void PrintTo(const ProblemCase& c, std::ostream* out) { *out << c.name; }
};

class IpsPatchProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(IpsPatchProblemTest, FindsTheProblem) {
  const IpsCheck check = Check(GetParam().bytes);
  EXPECT_EQ(check.problem, GetParam().problem);
  // A refused patch must hand out no records, even those read before the problem. In the
  // Overlapping case the first record is good by itself, yet the list has to be empty.
  if (!check.ok()) {
    EXPECT_TRUE(check.patch.records.empty());
  }
}

// The borders are tested on both sides. Data of 4 bytes at 0x100 ends at 0x104, so a record at
// 0x103 overlaps, while 2 bytes end at 0x102 and a run there is only adjacent. An equal offset
// counts as overlapping, a lower one as out of order. A record may swallow the end marker: 5 bytes
// announced with "ab" and "EOF" behind them use up the patch exactly, which is a missing end
// marker, not data past the end. The lambda's names become parts of test names, so they must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, IpsPatchProblemTest,
    ::testing::Values(
        ProblemCase{"Empty", "", IpsProblem::TooShort},
        ProblemCase{"FourBytes", "PATC", IpsProblem::TooShort},
        ProblemCase{"WrongSignature", "PATCX" + EndMarker, IpsProblem::NoSignature},
        ProblemCase{"LowerCaseSignature", "patch" + EndMarker, IpsProblem::NoSignature},
        ProblemCase{"SignatureOnly", "PATCH", IpsProblem::MissingEndMarker},
        ProblemCase{"SignatureAndTwoBytes", "PATCHEO", IpsProblem::MissingEndMarker},
        ProblemCase{"SignatureAndEndMarker", IpsFile(""), IpsProblem::None},
        ProblemCase{"NoEndMarkerBehindRecord", IpsFile(DataRecord(0x150, "abc"), ""),
                    IpsProblem::MissingEndMarker},
        ProblemCase{"OtherBytesInPlaceOfEndMarker", IpsFile(DataRecord(0x150, "abc"), "END"),
                    IpsProblem::MissingEndMarker},
        ProblemCase{"OneByteAfterEndMarker", IpsFile(DataRecord(0x150, "abc"), "EOF\x01"),
                    IpsProblem::BytesAfterEndMarker},
        ProblemCase{"FourBytesAfterEndMarker",
                    IpsFile(DataRecord(0x150, "abc"), EndWithTruncation(16) + "x"),
                    IpsProblem::BytesAfterEndMarker},
        ProblemCase{"OutOfOrder", IpsFile(DataRecord(0x200, "ab") + DataRecord(0x100, "cd")),
                    IpsProblem::OutOfOrder},
        ProblemCase{"RunOutOfOrder", IpsFile(RunRecord(0x200, 4, 'x') + DataRecord(0x1FF, "c")),
                    IpsProblem::OutOfOrder},
        ProblemCase{"Overlapping", IpsFile(DataRecord(0x100, "abcd") + DataRecord(0x103, "x")),
                    IpsProblem::Overlapping},
        ProblemCase{"SameOffsetTwice", IpsFile(DataRecord(0x100, "a") + DataRecord(0x100, "b")),
                    IpsProblem::Overlapping},
        ProblemCase{"RunOverlapsData", IpsFile(RunRecord(0x100, 16, 'x') + DataRecord(0x10F, "y")),
                    IpsProblem::Overlapping},
        ProblemCase{"Adjacent", IpsFile(DataRecord(0x100, "ab") + RunRecord(0x102, 2, 'z')),
                    IpsProblem::None},
        // 16 data bytes announced, 3 there, then the end marker.
        ProblemCase{"DataPastEnd",
                    "PATCH" + BigEndianBytes(0x100, 3) + BigEndianBytes(16, 2) + "abcEOF",
                    IpsProblem::DataPastEnd},
        ProblemCase{"DataIntoEndMarker",
                    "PATCH" + BigEndianBytes(0x100, 3) + BigEndianBytes(5, 2) + "ab" + EndMarker,
                    IpsProblem::MissingEndMarker},
        // A run whose count and fill byte are cut off.
        ProblemCase{"RunHeaderCut",
                    "PATCH" + BigEndianBytes(0x100, 3) + BigEndianBytes(0, 2) + "\x01",
                    IpsProblem::MissingEndMarker},
        ProblemCase{"RunHeaderIntoEndMarker",
                    "PATCH" + BigEndianBytes(0x100, 3) + BigEndianBytes(0, 2) + "\x01" + EndMarker,
                    IpsProblem::MissingEndMarker},
        ProblemCase{"EmptyRun", IpsFile(RunRecord(0x100, 0, 'x')), IpsProblem::EmptyRun}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return info.param.name; });

// Checks the positions as well as the contents. The signature takes bytes 0 to 4 and the first
// record's header 5 to 9, so its data lies at 10 and ends at 13. The run's header and fill byte
// take 8 bytes more, which gives 21.
TEST(IpsPatchCheckTest, ReadsDataAndRunRecordsWithTheirPositions) {
  const IpsCheck check =
      Check(IpsFile(DataRecord(0x000150, "abc") + RunRecord(0x010000, 300, 'Z')));
  ASSERT_TRUE(check.ok());
  ASSERT_EQ(check.patch.records.size(), 2u);
  // Offsets are big-endian: 01 00 00 is 65,536.
  const IpsRecord data{IpsRecordKind::Data, 0x0150, 3, 10, 0, 13};
  // A run has no data in the patch, so both of its positions are 21, the place behind its fill
  // byte. The count 300 needs both count bytes (01 2C).
  const IpsRecord run{IpsRecordKind::Run, 65536, 300, 21, 'Z', 21};
  EXPECT_EQ(check.patch.records[0], data);
  EXPECT_EQ(check.patch.records[1], run);
  EXPECT_FALSE(check.patch.truncation.has_value());
}

TEST(IpsPatchCheckTest, ReadsTheTruncationSize) {
  const IpsCheck check = Check(IpsFile(DataRecord(0x10, "ab"), EndWithTruncation(0x012345)));
  ASSERT_TRUE(check.ok());
  // Compared as an optional, so a truncation that was not found fails the test without an empty
  // optional being read.
  EXPECT_EQ(check.patch.truncation, std::optional<std::uint32_t>(0x012345));
}

// What "EOF" means depends on how many bytes are left: 3 or 6 can be an end, but here 17 are left
// at the first record.
TEST(IpsPatchCheckTest, RecordAtOffsetEofIsARecord) {
  // The offset bytes of a record at 0x454F46 read "EOF"; with more than the
  // end marker's room behind them they start a record.
  const IpsCheck check = Check(IpsFile(DataRecord(0x454F46, "xyz") + DataRecord(0x454F49, "w")));
  ASSERT_TRUE(check.ok());
  ASSERT_EQ(check.patch.records.size(), 2u);
  EXPECT_EQ(check.patch.records[0].offset, 0x454F46u);
  // 0x454F46 plus 3 data bytes is 0x454F49, so the second record is adjacent and passes the
  // overlap check.
  EXPECT_EQ(check.patch.records[1].offset, 0x454F49u);
}

// The counterpart of the test above: exactly 6 bytes are left behind the signature, so "EOF" is
// the marker and the last 3 bytes are the size, not the start of a record.
TEST(IpsPatchCheckTest, EndMarkerFollowedByTruncationEndsTheRecords) {
  const IpsCheck check = Check(IpsFile("", EndWithTruncation(0x20)));
  ASSERT_TRUE(check.ok());
  EXPECT_TRUE(check.patch.records.empty());
  EXPECT_EQ(check.patch.truncation, std::optional<std::uint32_t>(0x20));
}

struct SizeCase {
  const char* name;
  std::string patch;
  std::uint32_t rom_size;
  std::uint32_t output_size;
  friend void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }
};

class IpsPatchOutputSizeTest : public ::testing::TestWithParam<SizeCase> {};

// The size is the larger of the ROM's end and the last record's end, and a truncation can only
// lower it. A run of 10 at 40000 gives 40010, but a truncation to 40000 leaves a ROM of 32768
// bytes at 32768.
TEST_P(IpsPatchOutputSizeTest, IsTheLargerEndCutByTheTruncation) {
  const IpsCheck check = Check(GetParam().patch);
  ASSERT_TRUE(check.ok());
  EXPECT_EQ(check.patch.OutputSize(GetParam().rom_size), GetParam().output_size);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IpsPatchOutputSizeTest,
    ::testing::Values(SizeCase{"NoRecords", IpsFile(""), 32768, 32768},
                      SizeCase{"InsideTheRom", IpsFile(DataRecord(0x150, "abc")), 32768, 32768},
                      SizeCase{"AtTheRomsEnd", IpsFile(DataRecord(32768, "abc")), 32768, 32771},
                      SizeCase{"BeyondTheRom", IpsFile(RunRecord(40000, 10, 'x')), 32768, 40010},
                      SizeCase{"Truncated", IpsFile("", EndWithTruncation(16384)), 32768, 16384},
                      SizeCase{"TruncationAboveTheEnd", IpsFile("", EndWithTruncation(40000)),
                               32768, 32768}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// The ROM is 16 bytes long and each of its characters is the hex digit of its own offset, so a
// wrong border shows at once in the result.
struct ApplyCase {
  const char* name;
  std::string patch;
  std::string expected;  // from the ROM "0123456789ABCDEF"
  friend void PrintTo(const ApplyCase& c, std::ostream* out) { *out << c.name; }
};

class IpsPatchApplyTest : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(IpsPatchApplyTest, WritesThePatchedImage) {
  EXPECT_EQ(PatchedImage(GetParam().patch, "0123456789ABCDEF"), GetParam().expected);
}

// Expected images with zero bytes give their length, since a string made from a plain literal
// would stop at the first zero. Data at 20 behind the 16 ROM bytes leaves a gap of 4 zeros, so 16
// + 4 + 2 = 22. A truncation may also fall inside a record: "abcdef" at 10 cut at 12 keeps only
// "ab".
INSTANTIATE_TEST_SUITE_P(
    Table, IpsPatchApplyTest,
    ::testing::Values(
        ApplyCase{"NoRecords", IpsFile(""), "0123456789ABCDEF"},
        ApplyCase{"Data", IpsFile(DataRecord(2, "xy")), "01xy456789ABCDEF"},
        ApplyCase{"Run", IpsFile(RunRecord(4, 3, '*')), "0123***789ABCDEF"},
        ApplyCase{"DataAndRun", IpsFile(DataRecord(0, "ab") + RunRecord(14, 2, '-')),
                  "ab23456789ABCD--"},
        ApplyCase{"AcrossTheRomsEnd", IpsFile(DataRecord(14, "wxyz")), "0123456789ABCDwxyz"},
        ApplyCase{"AtTheRomsEnd", IpsFile(DataRecord(16, "zz")), "0123456789ABCDEFzz"},
        ApplyCase{"BeyondTheRomGapIsZeros", IpsFile(DataRecord(20, "zz")),
                  std::string("0123456789ABCDEF\0\0\0\0zz", 22)},
        ApplyCase{"RunBeyondTheRom", IpsFile(RunRecord(18, 2, 'r')),
                  std::string("0123456789ABCDEF\0\0rr", 20)},
        ApplyCase{"ContinuingBehindTheEnd", IpsFile(DataRecord(16, "ab") + DataRecord(18, "cd")),
                  "0123456789ABCDEFabcd"},
        ApplyCase{"TruncatedIntoTheRom", IpsFile(DataRecord(1, "x"), EndWithTruncation(8)),
                  "0x234567"},
        ApplyCase{"TruncationCutsARecord", IpsFile(DataRecord(10, "abcdef"), EndWithTruncation(12)),
                  "0123456789ab"},
        ApplyCase{"TruncationCutsARun", IpsFile(RunRecord(14, 8, 'q'), EndWithTruncation(18)),
                  "0123456789ABCDqqqq"},
        ApplyCase{"TruncationAboveTheEndKeepsAll",
                  IpsFile(DataRecord(16, "z"), EndWithTruncation(100)), "0123456789ABCDEFz"}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return info.param.name; });

// Large data must come as one stretch, not in pieces. The output size is 0x100 + 5000 = 5256,
// beyond the ROM's 512 bytes, so no ROM follows the record and the stretches alone make the whole
// image.
TEST(IpsPatchStretchTest, RecordDataIsHandedOutOfThePatchBytesWhole) {
  const std::string data = PatternBytes(5000);
  const std::vector<std::uint8_t> patch = PatchBytes(IpsFile(DataRecord(0x100, data)));
  const IpsCheck check = CheckIpsPatch(patch);
  ASSERT_TRUE(check.ok());
  const std::string rom(0x200, 'r');
  const TakenRecords taken = TakeRecords(check.patch, patch, 0x200, check.patch.OutputSize(0x200));
  ASSERT_EQ(taken.stretches.size(), 2u);
  EXPECT_EQ(taken.stretches[0].kind, IpsStretchKind::Rom);
  EXPECT_EQ(taken.stretches[1].kind, IpsStretchKind::Bytes);
  // The data is not copied: it stays where it lies in the patch.
  EXPECT_EQ(taken.stretches[1].bytes.data(), patch.data() + 10);
  EXPECT_EQ(taken.stretches[1].length, 5000u);
  EXPECT_EQ(StretchBytes(taken.stretches, rom), std::string(0x100, 'r') + data);
}

// The ROM in front of a record is also one stretch, here 9000 bytes. The last 999 bytes are not
// among the stretches: the caller has to copy them from rom_resumes_at on, as PatchedImage does.
TEST(IpsPatchStretchTest, RomGoesUpToTheOffsetAndResumesBehindTheRecord) {
  const std::vector<std::uint8_t> patch = PatchBytes(IpsFile(DataRecord(9000, "x")));
  const IpsCheck check = CheckIpsPatch(patch);
  ASSERT_TRUE(check.ok());
  const TakenRecords taken = TakeRecords(check.patch, patch, 10000, 10000);
  ASSERT_EQ(taken.stretches.size(), 2u);
  EXPECT_EQ(taken.stretches[0].kind, IpsStretchKind::Rom);
  EXPECT_EQ(taken.stretches[0].rom_offset, 0u);
  EXPECT_EQ(taken.stretches[0].length, 9000u);
  // The step gets the patch position behind the record.
  EXPECT_EQ(taken.steps, (std::vector<std::uint32_t>{11}));
  // Behind the record the ROM resumes past the byte it replaced.
  EXPECT_EQ(taken.rom_resumes_at, 9001u);
}

// Compares with an apply that shares no code with the tested one, so that an error in one is not
// hidden by the same error in the other.
TEST(IpsPatchStretchTest, MatchesThePlainApplyOnGeneratedPatches) {
  const std::string rom = PatternBytes(20000, 3);
  // The first patch has adjacent records and one that starts on the ROM's last byte, 19999. The
  // second has the longest run a 2-byte count can hold, ending at 65636, then a gap of zeros up to
  // 70000. The third cuts a record of 300 bytes at 12000 down to 100 by its truncation to 12100.
  const std::vector<std::string> patches = {
      IpsFile(DataRecord(0, PatternBytes(4092, 4)) + DataRecord(4092, "a") +
              RunRecord(8000, 9000, 'x') + DataRecord(19999, PatternBytes(6000, 5))),
      IpsFile(RunRecord(100, 1, '1') + RunRecord(101, 65535, '2') +
              DataRecord(70000, PatternBytes(100, 6))),
      IpsFile(DataRecord(5, "five") + DataRecord(12000, PatternBytes(300, 7)),
              EndWithTruncation(12100)),
  };
  for (const std::string& patch : patches) {
    EXPECT_EQ(PatchedImage(patch, rom), ReferenceApply(rom, patch));
  }
}

// The counts of records and runs are checked apart from the image, so a failure tells whether the
// reading or the applying went wrong.
TEST(IpsPatchRealFilesTest, RealPatchTurnsSourceIntoDestination) {
  const std::string patch = ReadFile(IpsTestFile("patch.ips"));
  const IpsCheck check = Check(patch);
  ASSERT_TRUE(check.ok());
  std::size_t runs = 0;
  for (const IpsRecord& record : check.patch.records) {
    if (record.kind == IpsRecordKind::Run) ++runs;
  }
  EXPECT_EQ(check.patch.records.size(), 36u);
  EXPECT_EQ(runs, 6u);
  // The output is 16 bytes longer than the ROM, so the real patch also covers growth past the
  // ROM's end.
  EXPECT_EQ(check.patch.OutputSize(10240), 10256u);
  EXPECT_EQ(PatchedImage(patch, ReadFile(IpsTestFile("src.bin"))),
            ReadFile(IpsTestFile("dst.bin")));
}

// One small file holds a data record, a run and a truncation. The run begins at 14, where the data
// ends, and its 8 bytes bring the end to 22.
TEST(IpsPatchRealFilesTest, AllRecordTypes) {
  const IpsCheck check = Check(ReadFile(IpsTestFile("all_record_types.ips")));
  ASSERT_TRUE(check.ok());
  ASSERT_EQ(check.patch.records.size(), 2u);
  EXPECT_EQ(check.patch.records[0], (IpsRecord{IpsRecordKind::Data, 0, 4, 10, 0, 14}));
  EXPECT_EQ(check.patch.records[1], (IpsRecord{IpsRecordKind::Run, 4, 16, 22, 'A', 22}));
  EXPECT_EQ(check.patch.truncation, std::optional<std::uint32_t>(3));
  // The truncation comes after the records: of "DATA" and 16 A only "DAT" stays.
  EXPECT_EQ(PatchedImage(ReadFile(IpsTestFile("all_record_types.ips")), "0123456789"), "DAT");
}

// "EOF" stands here in four places with different meanings. Behind the signature 14 bytes are
// left, so the first is an offset; at 13 only 6 are left, so that one is the end marker and the
// last is the size.
TEST(IpsPatchRealFilesTest, RecordAtOffsetEofThenEndMarkerAndTruncation) {
  // PATCH, a record at 0x454F46 with the data "EOF", the end marker, and the
  // truncation size 0x454F46.
  const IpsCheck check = Check(ReadFile(IpsTestFile("eof_test.ips")));
  ASSERT_TRUE(check.ok());
  ASSERT_EQ(check.patch.records.size(), 1u);
  EXPECT_EQ(check.patch.records[0], (IpsRecord{IpsRecordKind::Data, 0x454F46, 3, 10, 0, 13}));
  EXPECT_EQ(check.patch.truncation, std::optional<std::uint32_t>(0x454F46));
  // The record would end at 0x454F49, but the truncation equals its offset and cuts off all 3 of
  // its bytes. The image still grows from 32768 up to that offset.
  EXPECT_EQ(check.patch.OutputSize(32768), 0x454F46u);
}

}  // namespace
}  // namespace zobrix::testing
