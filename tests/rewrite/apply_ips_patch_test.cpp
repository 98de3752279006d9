// Tests of the IPS command run whole on the test machine: results, refusals
// that change nothing, the commit's attributes and the screens. A full or
// failing disk and a drive of the POSIX drive table:
// apply_ips_patch_posix_test.cpp.
#include "rewrite/apply_ips_patch.h"
#include "shell/program_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "rewrite/apply_ips_patch_fixture.h"
#include "rewrite/ips_test_support.h"
#include "shell/help_pages.h"
#include "support/file_protection.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include "support/file_mode.h"
#endif

namespace zobrix::testing {
namespace {

// Worked examples and records around the ROM's end, each
// with its expected image spelled out.
struct ResultCase {
  const char* name;
  std::uint32_t rom_size;
  std::string patch;
  // Takes the ROM by value, so a case can edit its copy in place and return it. The test hands in
  // the unpatched ROM, and the result is the whole image expected in the file, its length
  // included.
  std::function<std::string(std::string rom)> expected;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
  // messages, where it would otherwise dump the bytes of the struct.
  friend void PrintTo(const ResultCase& c, std::ostream* out) { *out << c.name; }
};

// Both tests on this fixture run over the same table, so each patch is applied once over the ROM
// itself and once into a new output file.
class ApplyIpsPatchResultTest : public ApplyIpsPatchTest,
                                public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ApplyIpsPatchResultTest, ReplacesTheRomWithThePatchedImage) {
  const ResultCase& c = GetParam();
  const std::string rom = PlainRom(c.rom_size);
  WriteFile("game.gb", rom);
  WriteFile("fix.ips", c.patch);
  EXPECT_EQ(Run({"fix.ips", "game.gb"}), 0);
  EXPECT_EQ(ReadFile("game.gb"), c.expected(rom));
  // The patch is only input: a run that mixed up its two file arguments would show here.
  EXPECT_EQ(ReadFile("fix.ips"), c.patch);
  EXPECT_TRUE(WorkFilesLeft(*m).empty());
  // The exact listing catches a stray file of any name in the directory, not only those that
  // WorkFilesLeft recognises as work files.
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"fix.ips", "game.gb"}));
  // The seam sees the work file and the new image opened for writing, so
  // that the refusals' "nothing written" means something.
  EXPECT_GE(sys.opened_for_writing.size(), 2u);
}

// With a third argument the image goes to that name, and the ROM must keep its bytes.
TEST_P(ApplyIpsPatchResultTest, WritesANewOutputAndLeavesTheRom) {
  const ResultCase& c = GetParam();
  const std::string rom = PlainRom(c.rom_size);
  WriteFile("game.gb", rom);
  WriteFile("fix.ips", c.patch);
  EXPECT_EQ(Run({"fix.ips", "game.gb", "patched.gb"}), 0);
  EXPECT_EQ(ReadFile("patched.gb"), c.expected(rom));
  EXPECT_EQ(ReadFile("game.gb"), rom);
}

// Offsets and sizes in a record are big-endian, so 01 00 00 is 65536. The first literal is split
// before "abc", since \x03abc would be read as one long hex escape, and its length 8 is given
// because it holds zero bytes. In the gap case "far" fills 37768 to 37770 and the run at 37771
// adds two r, which gives 5000 zeros and then "farrr".
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyIpsPatchResultTest,
    ::testing::Values(
        ResultCase{"ThreeBytesAt0150", 32768,
                   IpsFile(std::string("\x00\x01\x50\x00\x03"
                                       "abc",
                                       8)),
                   [](std::string rom) { return rom.replace(0x150, 3, "abc"); }},
        ResultCase{"SignatureAndEndMarkerOnlyCopies", 32768, IpsFile(""),
                   [](std::string rom) { return rom; }},
        ResultCase{"OffsetBytes010000Are65536", 131072,
                   IpsFile(std::string("\x01\x00\x00\x00\x02", 5) + "zz"),
                   [](std::string rom) { return rom.replace(65536, 2, "zz"); }},
        ResultCase{"RecordOf5000Bytes", 32768, IpsFile(DataRecord(0x4000, PatternBytes(5000))),
                   [](std::string rom) { return rom.replace(0x4000, 5000, PatternBytes(5000)); }},
        ResultCase{"RunRecord", 32768, IpsFile(RunRecord(0x2000, 700, '\xAA')),
                   [](std::string rom) { return rom.replace(0x2000, 700, 700, '\xAA'); }},
        ResultCase{"RecordAtTheEnd", 32768, IpsFile(DataRecord(32765, "xyz")),
                   [](std::string rom) { return rom.replace(32765, 3, "xyz"); }},
        ResultCase{"OffsetAtTheRomSizeAppends", 32768, IpsFile(DataRecord(32768, "tail")),
                   [](std::string rom) { return rom + "tail"; }},
        ResultCase{"BeyondTheEndFillsTheGapWithZeros", 32768,
                   IpsFile(DataRecord(32768 + 5000, "far") + RunRecord(32768 + 5003, 2, 'r')),
                   [](std::string rom) { return rom + std::string(5000, '\0') + "farrr"; }},
        ResultCase{"TruncationShortensTheImage", 32768,
                   IpsFile(DataRecord(0x150, "abc"), EndWithTruncation(16384)),
                   [](std::string rom) { return rom.replace(0x150, 3, "abc").substr(0, 16384); }}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

// Compares with ReferenceApply on patches that mix the record kinds. The first one's last record
// starts at 65530 with 20 bytes and so grows the 65536-byte ROM by 14. The second has records that
// touch (0x200 with one byte, then 0x201) and a gap of 4464 bytes before 70000. The third is cut
// at 40000, inside a run that starts at 0x9000 = 36864.
TEST_F(ApplyIpsPatchTest, MatchesThePlainApplyOnGeneratedPatches) {
  const std::string rom = PlainRom(65536, 9);
  const std::vector<std::string> patches = {
      IpsFile(DataRecord(0x150, PatternBytes(3)) + RunRecord(0x1000, 9000, '\x11') +
              DataRecord(0x4000, PatternBytes(12000, 2)) + DataRecord(65530, PatternBytes(20, 3))),
      IpsFile(RunRecord(0x200, 1, '\x01') + DataRecord(0x201, PatternBytes(4092, 4)) +
              DataRecord(70000, PatternBytes(4093, 5))),
      IpsFile(DataRecord(0x8000, PatternBytes(64, 6)) + RunRecord(0x9000, 65535, '\x7F'),
              EndWithTruncation(40000)),
  };
  // From the second round on out.gb exists already, so these runs also replace an older output.
  // The last image, 40000 bytes, is shorter than the 74093 bytes before it, so a tail left over
  // from the old file would fail the comparison.
  for (std::size_t i = 0; i < patches.size(); ++i) {
    WriteFile("game.gb", rom);
    WriteFile("fix.ips", patches[i]);
    EXPECT_EQ(Run({"fix.ips", "game.gb", "out.gb"}), 0);
    EXPECT_EQ(ReadFile("out.gb"), ReferenceApply(rom, patches[i])) << "patch " << i;
  }
}

TEST_F(ApplyIpsPatchTest, SuccessScreen) {
  WriteFile("Game.gb", PlainRom(32768));
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  EXPECT_EQ(Run({"fix.ips", "Game.gb"}), 0);
  ExpectUsageScreenHead();
  // The rows around the meter must be blank over all 80 columns, so text left there by an earlier
  // step of the run would be noticed.
  EXPECT_EQ(m->RowText(8), std::string(80, ' '));
  ExpectMeter(*m, 100, SuccessLabel);
  EXPECT_EQ(m->RowText(12), std::string(80, ' '));
  EXPECT_EQ(m->CursorColumn(), 1);
  EXPECT_EQ(m->CursorRow(), 12);
}

TEST_F(ApplyIpsPatchTest, ReadOnlyRomWithoutOutputEndsWithNoAttributes) {
  WriteFile("game.gb", PlainRom(32768));
  // The protection is set after the content is written, since a read-only file might refuse the
  // write. The run has to replace the ROM although it is read-only.
  SetFileProtection("game.gb", 0444);
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  EXPECT_EQ(Run({"fix.ips", "game.gb"}), 0);
  EXPECT_EQ(ReadFile("game.gb").substr(0x150, 3), "abc");
  // On the host every regular file reports archive (on Windows, as on DOS,
  // a file written anew has it); nothing else is set.
  EXPECT_EQ(m->files().GetAttributes("game.gb")->byte, attribute::Archive);
#if defined(_WIN32)
  EXPECT_FALSE(IsReadOnly("game.gb"));
#else
  // The mode is looked at directly as well: 0444 has no write bit for the owner, so finding one
  // shows that the old protection was not carried over to the new image.
  EXPECT_NE(FileMode("game.gb") & S_IWUSR, 0u);
#endif
}

TEST_F(ApplyIpsPatchTest, ReadOnlyRomWithOutputStaysReadOnly) {
  WriteFile("game.gb", PlainRom(32768));
  SetFileProtection("game.gb", 0444);
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  EXPECT_EQ(Run({"fix.ips", "game.gb", "out.gb"}), 0);
  // The expected side goes through ProtectionOfMode, so both sides are in the form that the
  // platform's protection takes and the check needs no branch for Windows.
  EXPECT_EQ(FileProtection("game.gb"), ProtectionOfMode(0444));
  EXPECT_EQ(ReadFile("out.gb").substr(0x150, 3), "abc");
}

struct HelpCase {
  const char* name;
  std::vector<std::string> arguments;
  friend void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.name; }
};

class ApplyIpsPatchHelpTest : public ApplyIpsPatchTest,
                              public ::testing::WithParamInterface<HelpCase> {};

// The expected page is not spelled out here but drawn by ShowHelpPage on a second machine, and the
// two screens are compared row by row. A changed help text therefore needs no change in this test.
TEST_P(ApplyIpsPatchHelpTest, ShowsTheIpsHelpPage) {
  TestMachine expected;
  Session session{expected};
  // ShowHelpPage leaves by throwing ProgramEnd. EXPECT_THROW catches it, so the test goes on with
  // the page still on the screen of the second machine.
  EXPECT_THROW(ShowHelpPage(session, HelpPage::IpsPatch), ProgramEnd);
  // Both files exist, so the help page can come only from the arguments and not from a file that
  // was not found.
  WriteFile("fix.ips", IpsFile(""));
  WriteFile("game.gb", PlainRom(32768));
  EXPECT_EQ(Run(GetParam().arguments), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(m->RowText(row), expected.RowText(row)) << row;
  ExpectNothingWritten();
}

// An empty or missing name asks for help just as a help switch or word does, in the place of the
// patch or of the ROM. The last case shows that the word counts in mixed case and also when an
// output name follows it.
INSTANTIATE_TEST_SUITE_P(Table, ApplyIpsPatchHelpTest,
                         ::testing::Values(HelpCase{"NoArguments", {}},
                                           HelpCase{"NoRom", {"fix.ips"}},
                                           HelpCase{"EmptyPatch", {"", "game.gb"}},
                                           HelpCase{"SwitchForPatch", {"?", "game.gb"}},
                                           HelpCase{"SwitchForRom", {"fix.ips", "/h"}},
                                           HelpCase{"WordForRom", {"fix.ips", "Help", "out.gb"}}),
                         [](const ::testing::TestParamInfo<HelpCase>& info) {
                           return info.param.name;
                         });

// The first run fails on the patch and the second on the ROM. The second needs a patch that is
// accepted, here one without records, because the patch is checked before the ROM is looked for.
TEST_F(ApplyIpsPatchTest, MissingFilesAreNamedUpperCased) {
  WriteFile("game.gb", PlainRom(32768));
  WriteFile("fix.ips", IpsFile(""));
  EXPECT_EQ(Run({"nofix.ips", "game.gb"}), 0);
  EXPECT_EQ(m->TextAt(1, 9, 33), "ERROR: File not found 'NOFIX.IPS'");
  EXPECT_EQ(Run({"fix.ips", "nogame.gb"}), 0);
  EXPECT_EQ(m->TextAt(1, 9, 33), "ERROR: File not found 'NOGAME.GB'");
  ExpectNothingWritten();
}

// Patches refused before anything is written; the message names the patch
// as the directory search reports it.
struct RefusedPatchCase {
  const char* name;
  std::string patch;
  std::string message;
  friend void PrintTo(const RefusedPatchCase& c, std::ostream* out) { *out << c.name; }
};

class ApplyIpsPatchRefusalTest : public ApplyIpsPatchTest,
                                 public ::testing::WithParamInterface<RefusedPatchCase> {};

// The output exists beforehand with content of its own, so a refusal that came only after the
// output had been opened and emptied would be noticed.
TEST_P(ApplyIpsPatchRefusalTest, RefusesAndChangesNothing) {
  ASSERT_TRUE(std::filesystem::create_directory("patches"));
  const std::string rom = PlainRom(32768);
  WriteFile("game.gb", rom);
  WriteFile("out.gb", "old output");
  // The patch lies in a subdirectory and has a capital letter in its name: the messages must show
  // "Fix.ips" without the directory and with its case kept.
  const std::string patch = std::string("patches") + PathSeparator + "Fix.ips";
  WriteFile(patch, GetParam().patch);
  EXPECT_EQ(Run({patch, "game.gb", "out.gb"}), 0);
  // The message is padded to the full 80 columns, so remains of other text behind it in the row
  // fail the test too.
  EXPECT_EQ(m->TextAt(1, 9, 80),
            GetParam().message + std::string(80 - GetParam().message.size(), ' '));
  // The arguments are column and row, as with TextAt: this is the first character of the message,
  // and the next check looks at column 1 of row 15, far below it.
  EXPECT_EQ(m->AttributeAt(1, 9), 0x0A);
  EXPECT_EQ(m->AttributeAt(1, 15), 0x07);  // cleared in light grey
  ExpectUsageScreenHead();
  EXPECT_EQ(m->CursorColumn(), 1);
  // A refused patch leaves the cursor in row 10, whereas a refused ROM leaves it in row 11.
  EXPECT_EQ(m->CursorRow(), 10);
  EXPECT_EQ(ReadFile("game.gb"), rom);
  EXPECT_EQ(ReadFile("out.gb"), "old output");
  ExpectNothingWritten();
}

const std::string NotIps = "ERROR: Fix.ips is not an IPS Patch file!";
const std::string Damaged = "ERROR: Fix.ips is a damaged IPS Patch file!";

// Each case breaks one rule of the format. Overlapping: four bytes from 0x150 end at 0x154, but
// the run starts at 0x152. DataPastTheEnd: the record claims 300 bytes and only 6 follow, the end
// marker included. RunHeaderPastTheEnd: size 0 announces a run, whose count and value take 3
// bytes, and one is left. BytesAfterTheEndMarker: two bytes follow, while a truncation size takes
// three.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyIpsPatchRefusalTest,
    ::testing::Values(
        RefusedPatchCase{"NoSignature", "PATCX" + DataRecord(0x150, "abc") + EndMarker, NotIps},
        RefusedPatchCase{"ShorterThanTheSignature", "PATC", NotIps},
        RefusedPatchCase{"EmptyFile", "", NotIps},
        RefusedPatchCase{"OutOfOrder", IpsFile(DataRecord(0x200, "ab") + DataRecord(0x150, "cd")),
                         Damaged},
        RefusedPatchCase{"Overlapping",
                         IpsFile(DataRecord(0x150, "abcd") + RunRecord(0x152, 9, 'x')), Damaged},
        RefusedPatchCase{
            "DataPastTheEnd",
            "PATCH" + BigEndianBytes(0x150, 3) + BigEndianBytes(300, 2) + "abc" + EndMarker,
            Damaged},
        RefusedPatchCase{"RunHeaderPastTheEnd",
                         "PATCH" + DataRecord(0x150, "abc") + BigEndianBytes(0x200, 3) +
                             BigEndianBytes(0, 2) + "\x01",
                         Damaged},
        RefusedPatchCase{"NoEndMarker", "PATCH" + DataRecord(0x150, "abc"), Damaged},
        RefusedPatchCase{"BytesAfterTheEndMarker", IpsFile(DataRecord(0x150, "abc"), "EOF\x01\x02"),
                         Damaged}),
    [](const ::testing::TestParamInfo<RefusedPatchCase>& info) { return info.param.name; });

// Truncation sizes at the end of the cartridge header: one that leaves the
// whole header is applied, one that cuts into it can only destroy the image
// and is refused as damaged. An image behind a copier header is never
// patched, whatever the truncation.
enum class TruncationOutcome { Patched, Damaged, NotRom };

// Fills a message with blanks to a whole screen row for comparison with RowText. It must not be
// longer than 80 characters, as the unsigned difference would wrap to a huge length.
std::string Padded(const std::string& message) {
  return message + std::string(80 - message.size(), ' ');
}

struct TruncationCase {
  const char* name;
  bool headered;
  // Size in bytes to which the patch cuts the image. The plain cartridge header ends before 0x150,
  // and behind a copier header of 512 bytes it ends before 0x350.
  std::uint32_t truncation;
  TruncationOutcome outcome;
  friend void PrintTo(const TruncationCase& c, std::ostream* out) { *out << c.name; }
};

class ApplyIpsPatchTruncationTest : public ApplyIpsPatchTest,
                                    public ::testing::WithParamInterface<TruncationCase> {};

// Runs each case in place and with an output file. The record at 0x140 ends at 0x142, so it lies
// inside the smallest image that is accepted, 0x150 bytes.
TEST_P(ApplyIpsPatchTruncationTest, CutIntoTheHeaderIsRefusedAndNothingWritten) {
  const TruncationCase& c = GetParam();
  const std::string plain = PlainRom(32768);
  const std::string rom = c.headered ? tools::WithCopierHeader(plain) : plain;
  const std::string patch = IpsFile(DataRecord(0x140, "ab"), EndWithTruncation(c.truncation));
  for (const bool in_place : {true, false}) {
    SCOPED_TRACE(in_place ? "in place" : "with an output file");
    // Both files are written anew for each round, because a patched in-place round has replaced
    // game.gb with the cut image.
    WriteFile("game.gb", rom);
    WriteFile("fix.ips", patch);
    std::vector<std::string> arguments = {"fix.ips", "game.gb"};
    if (!in_place) arguments.push_back("out.gb");
    // The list of files opened for writing outlives a run, so it is emptied to judge each round by
    // its own writes.
    sys.opened_for_writing.clear();
    EXPECT_EQ(Run(arguments), 0);
    const std::string written = in_place ? "game.gb" : "out.gb";
    switch (c.outcome) {
      case TruncationOutcome::Patched:
        // The expected image is built from a copy, since replace edits the string it is called on
        // and the plain ROM is needed again in the next round.
        EXPECT_EQ(ReadFile(written), std::string(plain).replace(0x140, 2, "ab").substr(0, 0x150));
        ExpectMeter(*m, 100, SuccessLabel);
        break;
      case TruncationOutcome::Damaged:
        EXPECT_EQ(m->RowText(9), Padded("ERROR: fix.ips is a damaged IPS Patch file!"));
        EXPECT_EQ(m->CursorRow(), 10);
        break;
      case TruncationOutcome::NotRom:
        EXPECT_EQ(m->RowText(9), Padded("ERROR: game.gb is not a Gameboy ROM!"));
        EXPECT_EQ(m->CursorRow(), 11);
        break;
    }
    if (c.outcome != TruncationOutcome::Patched) {
      EXPECT_EQ(ReadFile("game.gb"), rom);
      EXPECT_FALSE(std::filesystem::exists("out.gb"));
      ExpectNothingWritten();
    }
    std::filesystem::remove("out.gb");
  }
}

// The limit of 0x150 for the truncation holds without regard to the copier header: 0x14F is
// damaged for both kinds of image. From there on the ROM decides, so 0x34F, which would cut the
// shifted header, and 0x350, which would spare it, are both refused because of the image and not
// the patch.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyIpsPatchTruncationTest,
    ::testing::Values(TruncationCase{"PlainToNothing", false, 0, TruncationOutcome::Damaged},
                      TruncationCase{"PlainTo014F", false, 0x14F, TruncationOutcome::Damaged},
                      TruncationCase{"PlainTo0150", false, 0x150, TruncationOutcome::Patched},
                      TruncationCase{"HeaderedTo014F", true, 0x14F, TruncationOutcome::Damaged},
                      TruncationCase{"HeaderedTo034F", true, 0x34F, TruncationOutcome::NotRom},
                      TruncationCase{"HeaderedTo0350", true, 0x350, TruncationOutcome::NotRom}),
    [](const ::testing::TestParamInfo<TruncationCase>& info) { return info.param.name; });

// The ROM does not exist, so the message shows which check comes first: the damage is reported and
// not the missing file.
TEST_F(ApplyIpsPatchTest, DamagedPatchIsRefusedBeforeTheRomIsLookedAt) {
  WriteFile("fix.ips", IpsFile(DataRecord(0x200, "ab") + DataRecord(0x150, "cd")));
  EXPECT_EQ(Run({"fix.ips", "missing.gb"}), 0);
  EXPECT_EQ(m->TextAt(1, 9, 43), "ERROR: fix.ips is a damaged IPS Patch file!");
}

struct RefusedRomCase {
  const char* name;
  // A function and not a string, so the 32 KiB image is built when its test runs and the table
  // holds only the recipe.
  std::function<std::string()> content;
  friend void PrintTo(const RefusedRomCase& c, std::ostream* out) { *out << c.name; }
};

class ApplyIpsPatchRomRefusalTest : public ApplyIpsPatchTest,
                                    public ::testing::WithParamInterface<RefusedRomCase> {};

TEST_P(ApplyIpsPatchRomRefusalTest, RefusesAndChangesNothing) {
  ASSERT_TRUE(std::filesystem::create_directory("roms"));
  const std::string rom = GetParam().content();
  // The name contains a blank and lies in a subdirectory; the message must show the name whole and
  // without the directory.
  const std::string path = std::string("roms") + PathSeparator + "My Game.gb";
  WriteFile(path, rom);
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  EXPECT_EQ(Run({"fix.ips", path}), 0);
  const std::string message = "ERROR: My Game.gb is not a Gameboy ROM!";
  EXPECT_EQ(m->TextAt(1, 9, 80), message + std::string(80 - message.size(), ' '));
  EXPECT_EQ(m->AttributeAt(1, 9), 0x0A);
  // The message has 39 characters, so this is column 40, the first cell behind it: the colour of
  // the message must end with its text.
  EXPECT_EQ(m->AttributeAt(message.size() + 1, 9), 0x07);
  ExpectUsageScreenHead();
  EXPECT_EQ(m->CursorColumn(), 1);
  EXPECT_EQ(m->CursorRow(), 11);
  EXPECT_EQ(ReadFile(path), rom);
  ExpectNothingWritten();
}

// The first image holds a valid ROM that is refused only for the 512 bytes in front of it. The
// second has the size of a ROM but pattern bytes where the cartridge header should be.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyIpsPatchRomRefusalTest,
    ::testing::Values(RefusedRomCase{"CopierHeadered",
                                     [] { return tools::WithCopierHeader(PlainRom(32768)); }},
                      RefusedRomCase{"NoRom", [] { return PatternBytes(32768); }}),
    [](const ::testing::TestParamInfo<RefusedRomCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zobrix::testing
