// Tests of the IPS command run whole on the test machine: results, refusals
// that change nothing, the commit's attributes and the screens.
#include "rewrite/apply_ips_patch.h"
#include "shell/program_end.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/posix/sys_calls.h"
#include "rewrite/ips_test_support.h"
#include "rewrite/rewrite_fixture.h"
#include "shell/help_pages.h"
#include "shell/screen.h"

namespace zobrix::testing {
namespace {

const std::string SuccessLabel = "Gameboy ROM sucessfully patched";

bool IsWorkFile(const std::string& path) {
  return path.find("ZOBRIX") != std::string::npos;
}

// Remembers which files were opened for writing and can make chosen writes
// fail, as a full disk would.
class RecordingSysCalls : public posix::SysCalls {
 public:
  int Open(const char* path, int flags, mode_t mode) override {
    return Note(posix::SysCalls::Open(path, flags, mode), path, flags);
  }
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    return Note(posix::SysCalls::OpenAt(dir_fd, path, flags, mode), path, flags);
  }
  ssize_t Write(int fd, const void* data, size_t count) override {
    const auto it = paths_.find(fd);
    const std::string path = it == paths_.end() ? std::string() : it->second;
    if (fail_write && fail_write(path)) {
      errno = ENOSPC;
      return -1;
    }
    if (work_file_room && IsWorkFile(path)) {
      // A disk that fills up after that many bytes of the work file,
      // however the writes are cut.
      std::size_t& used = work_file_used_[fd];
      const std::size_t room = *work_file_room - std::min(used, *work_file_room);
      if (room == 0) {
        errno = ENOSPC;
        return -1;
      }
      const ssize_t wrote = posix::SysCalls::Write(fd, data, std::min(count, room));
      if (wrote > 0) used += static_cast<std::size_t>(wrote);
      return wrote;
    }
    return posix::SysCalls::Write(fd, data, count);
  }
  ssize_t Read(int fd, void* buffer, size_t count) override {
    const auto it = paths_.find(fd);
    if (unreadable_from && it != paths_.end() && it->second == unreadable_file) {
      // A bad spot: the bytes before it come back, then the read fails.
      const off_t at = ::lseek(fd, 0, SEEK_CUR);
      const auto bad = static_cast<off_t>(*unreadable_from);
      if (at >= bad) {
        errno = EIO;
        return -1;
      }
      count = std::min(count, static_cast<size_t>(bad - at));
    }
    const ssize_t got = posix::SysCalls::Read(fd, buffer, count);
    if (got > 0 && it != paths_.end()) bytes_read[it->second] += static_cast<std::size_t>(got);
    return got;
  }
  int Close(int fd) override {
    paths_.erase(fd);
    work_file_used_.erase(fd);
    return posix::SysCalls::Close(fd);
  }

  // Paths opened with intent to write, the run's lock files left out.
  std::vector<std::string> opened_for_writing;
  std::function<bool(const std::string& path)> fail_write;
  // Bytes the work file can take before the disk is full.
  std::optional<std::size_t> work_file_room;
  // The bytes of this file from that offset on cannot be read.
  std::string unreadable_file;
  std::optional<std::size_t> unreadable_from;
  // The bytes read from each path.
  std::map<std::string, std::size_t> bytes_read;

 private:
  int Note(int fd, const char* path, int flags) {
    const std::string name = path;
    if (fd >= 0) paths_[fd] = name;
    const bool writing = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    if (writing && name.find(".lock") == std::string::npos) opened_for_writing.push_back(name);
    return fd;
  }
  std::map<int, std::string> paths_;
  std::map<int, std::size_t> work_file_used_;
};

class ApplyIpsPatchTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedChdir cd{dir.path()};
  RecordingSysCalls sys;
  std::unique_ptr<TestMachine> m;

  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "p");
    m = std::make_unique<TestMachine>(std::move(arguments), sys);
    return RunZobrix(*m);
  }

  // The screen head of the usage screen: rows 1-6 and 33 cells of row 7.
  void ExpectUsageScreenHead() {
    const ScreenImage& image = UsageScreenImage();
    for (std::size_t cell = 0; cell < ScreenHeadBytes / 2; ++cell) {
      const int column = static_cast<int>(cell % 80) + 1;
      const int row = static_cast<int>(cell / 80) + 1;
      ASSERT_EQ(m->CharAt(column, row), image[2 * cell]) << column << "," << row;
      ASSERT_EQ(m->AttributeAt(column, row), image[2 * cell + 1]) << column << "," << row;
    }
  }

  // Nothing but the lock was ever opened for writing: no work file, no
  // output, no replacement of the ROM.
  void ExpectNothingWritten() {
    EXPECT_TRUE(sys.opened_for_writing.empty())
        << sys.opened_for_writing.size() << " opened, first " << sys.opened_for_writing.front();
    EXPECT_TRUE(WorkFilesLeft(*m).empty());
  }
};

// Worked examples and records around the ROM's end, each
// with its expected image spelled out.
struct ResultCase {
  const char* name;
  std::uint32_t rom_size;
  std::string patch;
  std::function<std::string(std::string rom)> expected;
  friend void PrintTo(const ResultCase& c, std::ostream* out) { *out << c.name; }
};

class ApplyIpsPatchResultTest : public ApplyIpsPatchTest,
                                public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ApplyIpsPatchResultTest, ReplacesTheRomWithThePatchedImage) {
  const ResultCase& c = GetParam();
  const std::string rom = PlainRom(c.rom_size);
  WriteFile("game.gb", rom);
  WriteFile("fix.ips", c.patch);
  EXPECT_EQ(Run({"fix.ips", "game.gb"}), 0);
  EXPECT_EQ(ReadFile("game.gb"), c.expected(rom));
  EXPECT_EQ(ReadFile("fix.ips"), c.patch);
  EXPECT_TRUE(WorkFilesLeft(*m).empty());
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"fix.ips", "game.gb"}));
}

TEST_P(ApplyIpsPatchResultTest, WritesANewOutputAndLeavesTheRom) {
  const ResultCase& c = GetParam();
  const std::string rom = PlainRom(c.rom_size);
  WriteFile("game.gb", rom);
  WriteFile("fix.ips", c.patch);
  EXPECT_EQ(Run({"fix.ips", "game.gb", "patched.gb"}), 0);
  EXPECT_EQ(ReadFile("patched.gb"), c.expected(rom));
  EXPECT_EQ(ReadFile("game.gb"), rom);
}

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
  EXPECT_EQ(m->RowText(8), std::string(80, ' '));
  ExpectMeter(*m, 100, SuccessLabel);
  EXPECT_EQ(m->RowText(12), std::string(80, ' '));
  EXPECT_EQ(m->CursorColumn(), 1);
  EXPECT_EQ(m->CursorRow(), 12);
}

// The disk fills up while the patched image is written: the meter stays at
// the last record whose bytes all reached the work file.
struct FullDiskCase {
  const char* name;
  std::uint32_t rom_size;
  std::string patch;
  std::size_t room;  // bytes the work file takes
  int percent;
  friend void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }
};

std::string SpreadRecords() {
  // 120 records of 1000 bytes at 1024 k + 16; the patch position after
  // record k is 5 + 1005 (k + 1).
  std::string records;
  for (std::uint32_t k = 0; k < 120; ++k) {
    records += DataRecord(k * 1024 + 16, PatternBytes(1000, k));
  }
  return IpsFile(records);
}

class ApplyIpsPatchFullDiskTest : public ApplyIpsPatchTest,
                                  public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(ApplyIpsPatchFullDiskTest, MeterShowsTheLastRecordWritten) {
  const FullDiskCase& c = GetParam();
  WriteFile("Game.gb", PlainRom(c.rom_size));
  const std::string rom = ReadFile("Game.gb");
  WriteFile("fix.ips", c.patch);
  sys.work_file_room = c.room;
  EXPECT_EQ(Run({"fix.ips", "Game.gb"}), static_cast<int>(DosError::DiskWriteError));
  ExpectMeter(*m, c.percent, "Patching GameBoy ROM: Game.gb");
  EXPECT_EQ(m->CursorRow(), 10);
  EXPECT_EQ(ReadFile("Game.gb"), rom);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"Game.gb", "fix.ips"}));
}

TEST_F(ApplyIpsPatchTest, UnreadableRomBytesLeaveTheMeterAfterTheRecordsBeforeThem) {
  // The ROM cannot be read from 50 x 1024 + 1020, in the ROM bytes behind
  // record 50: records 0 to 50 were written, patch position 5 + 1005 x 51 =
  // 51260; 51260 / 382744 = 13.4 %: 13.
  WriteFile("Game.gb", PlainRom(131072));
  const std::string rom = ReadFile("Game.gb");
  WriteFile("fix.ips", SpreadRecords());
  sys.unreadable_file = "Game.gb";
  sys.unreadable_from = 50 * 1024 + 1020;
  EXPECT_EQ(Run({"fix.ips", "Game.gb"}), static_cast<int>(DosError::DiskReadError));
  ExpectMeter(*m, 13, "Patching GameBoy ROM: Game.gb");
  EXPECT_EQ(ReadFile("Game.gb"), rom);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"Game.gb", "fix.ips"}));
}

// Two records on a 1024-byte ROM: 2000 bytes at 0x200 (image bytes up to
// 2512, patch position 2010 after it) and one at 0x1000; total
// 2 x 1024 + 2019 - 8 = 4059. Before the first record is whole the meter is
// the one drawn at the start (1 of 4059: 0 %); after it 2010 / 4059 =
// 49.5 %: 50. The 120 spread records on 128 KiB: total 2 x 131072 + 120608
// - 8 = 382744; with room for 100,000 bytes record 96 (ending at 99,320) is
// the last whole one: 97490 / 382744 = 25.5 %: 25.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyIpsPatchFullDiskTest,
    ::testing::Values(
        FullDiskCase{"InsideTheFirstRecord", 1024,
                     IpsFile(DataRecord(0x200, PatternBytes(2000)) + DataRecord(0x1000, "x")), 2511,
                     0},
        FullDiskCase{"RightAfterTheFirstRecord", 1024,
                     IpsFile(DataRecord(0x200, PatternBytes(2000)) + DataRecord(0x1000, "x")), 2512,
                     50},
        FullDiskCase{"InTheGapBeforeTheSecond", 1024,
                     IpsFile(DataRecord(0x200, PatternBytes(2000)) + DataRecord(0x1000, "x")), 4096,
                     50},
        FullDiskCase{"AmongManyRecords", 131072, SpreadRecords(), 100000, 25}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

TEST_F(ApplyIpsPatchTest, MeterInTheCommitCountsTheCopiedBytes) {
  // 1024-byte ROM, one 3-byte record at 0x150 (patch of 16 bytes): total
  // 2 x 1024 + 16 - 8 = 2056. After pass 1 done is 13 + the 685 bytes
  // behind the record = 698; the first write of the commit fails: 34 %.
  WriteFile("game.gb", PlainRom(1024));
  const std::string rom = ReadFile("game.gb");
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  sys.fail_write = [&](const std::string& path) { return !IsWorkFile(path); };
  EXPECT_EQ(Run({"fix.ips", "game.gb"}), static_cast<int>(DosError::DiskWriteError));
  ExpectMeter(*m, 34, "Patching Gameboy ROM");
  EXPECT_EQ(ReadFile("game.gb"), rom);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"fix.ips", "game.gb"}));
}

TEST_F(ApplyIpsPatchTest, ReadOnlyRomWithoutOutputEndsWithNoAttributes) {
  WriteFile("game.gb", PlainRom(32768));
  ASSERT_EQ(chmod("game.gb", 0444), 0);
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  EXPECT_EQ(Run({"fix.ips", "game.gb"}), 0);
  EXPECT_EQ(ReadFile("game.gb").substr(0x150, 3), "abc");
  // On the host every regular file reports archive; nothing else is set.
  EXPECT_EQ(m->files().GetAttributes("game.gb")->byte, attribute::Archive);
  EXPECT_NE(FileMode("game.gb") & S_IWUSR, 0u);
}

TEST_F(ApplyIpsPatchTest, ReadOnlyRomWithOutputStaysReadOnly) {
  WriteFile("game.gb", PlainRom(32768));
  ASSERT_EQ(chmod("game.gb", 0444), 0);
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  EXPECT_EQ(Run({"fix.ips", "game.gb", "out.gb"}), 0);
  EXPECT_EQ(FileMode("game.gb"), 0444u);
  EXPECT_EQ(ReadFile("out.gb").substr(0x150, 3), "abc");
}

TEST_F(ApplyIpsPatchTest, OutputOnTheCdromKeepsTheExistingOutputAndItsAttributes) {
  TempDir cdrom;
  WriteFile("game.gb", PlainRom(32768));
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  WriteFile(cdrom.File("out.gb"), "old");
  ASSERT_EQ(chmod(cdrom.File("out.gb").c_str(), 0444), 0);
  m = std::make_unique<TestMachine>(
      std::vector<std::string>{"p", "fix.ips", "game.gb", cdrom.File("out.gb")}, sys);
  m->AssignDrive('D', cdrom.path());
  m->SetCdromDriveLetter('D');
  EXPECT_EQ(RunZobrix(*m), 0);
  EXPECT_EQ(m->TextAt(1, 9, 27), "ERROR: Can't create/modify ");
  EXPECT_EQ(ReadFile(cdrom.File("out.gb")), "old");
  EXPECT_EQ(FileMode(cdrom.File("out.gb")), 0444u);
  EXPECT_TRUE(WorkFilesLeft(*m).empty());
}

struct HelpCase {
  const char* name;
  std::vector<std::string> arguments;
  friend void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.name; }
};

class ApplyIpsPatchHelpTest : public ApplyIpsPatchTest,
                              public ::testing::WithParamInterface<HelpCase> {};

TEST_P(ApplyIpsPatchHelpTest, ShowsTheIpsHelpPage) {
  TestMachine expected;
  Session session{expected};
  EXPECT_THROW(ShowHelpPage(session, HelpPage::IpsPatch), ProgramEnd);
  WriteFile("fix.ips", IpsFile(""));
  WriteFile("game.gb", PlainRom(32768));
  EXPECT_EQ(Run(GetParam().arguments), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(m->RowText(row), expected.RowText(row)) << row;
  ExpectNothingWritten();
}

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

TEST_P(ApplyIpsPatchRefusalTest, RefusesAndChangesNothing) {
  ASSERT_EQ(mkdir("patches", 0755), 0);
  const std::string rom = PlainRom(32768);
  WriteFile("game.gb", rom);
  WriteFile("out.gb", "old output");
  WriteFile("patches/Fix.ips", GetParam().patch);
  EXPECT_EQ(Run({"patches/Fix.ips", "game.gb", "out.gb"}), 0);
  EXPECT_EQ(m->TextAt(1, 9, 80),
            GetParam().message + std::string(80 - GetParam().message.size(), ' '));
  EXPECT_EQ(m->AttributeAt(1, 9), 0x0A);
  EXPECT_EQ(m->AttributeAt(1, 15), 0x07);  // cleared in light grey
  ExpectUsageScreenHead();
  EXPECT_EQ(m->CursorColumn(), 1);
  EXPECT_EQ(m->CursorRow(), 10);
  EXPECT_EQ(ReadFile("game.gb"), rom);
  EXPECT_EQ(ReadFile("out.gb"), "old output");
  ExpectNothingWritten();
}

const std::string NotIps = "ERROR: Fix.ips is not an IPS Patch file!";
const std::string Damaged = "ERROR: Fix.ips is a damaged IPS Patch file!";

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

std::string Padded(const std::string& message) {
  return message + std::string(80 - message.size(), ' ');
}

struct TruncationCase {
  const char* name;
  bool headered;
  std::uint32_t truncation;
  TruncationOutcome outcome;
  friend void PrintTo(const TruncationCase& c, std::ostream* out) { *out << c.name; }
};

class ApplyIpsPatchTruncationTest : public ApplyIpsPatchTest,
                                    public ::testing::WithParamInterface<TruncationCase> {};

TEST_P(ApplyIpsPatchTruncationTest, CutIntoTheHeaderIsRefusedAndNothingWritten) {
  const TruncationCase& c = GetParam();
  const std::string plain = PlainRom(32768);
  const std::string rom = c.headered ? tools::WithCopierHeader(plain) : plain;
  const std::string patch = IpsFile(DataRecord(0x140, "ab"), EndWithTruncation(c.truncation));
  for (const bool in_place : {true, false}) {
    SCOPED_TRACE(in_place ? "in place" : "with an output file");
    WriteFile("game.gb", rom);
    WriteFile("fix.ips", patch);
    std::vector<std::string> arguments = {"fix.ips", "game.gb"};
    if (!in_place) arguments.push_back("out.gb");
    sys.opened_for_writing.clear();
    EXPECT_EQ(Run(arguments), 0);
    const std::string written = in_place ? "game.gb" : "out.gb";
    switch (c.outcome) {
      case TruncationOutcome::Patched:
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

INSTANTIATE_TEST_SUITE_P(
    Table, ApplyIpsPatchTruncationTest,
    ::testing::Values(TruncationCase{"PlainToNothing", false, 0, TruncationOutcome::Damaged},
                      TruncationCase{"PlainTo014F", false, 0x14F, TruncationOutcome::Damaged},
                      TruncationCase{"PlainTo0150", false, 0x150, TruncationOutcome::Patched},
                      TruncationCase{"HeaderedTo014F", true, 0x14F, TruncationOutcome::Damaged},
                      TruncationCase{"HeaderedTo034F", true, 0x34F, TruncationOutcome::NotRom},
                      TruncationCase{"HeaderedTo0350", true, 0x350, TruncationOutcome::NotRom}),
    [](const ::testing::TestParamInfo<TruncationCase>& info) { return info.param.name; });

TEST_F(ApplyIpsPatchTest, ImageNamedAsThePatchIsRefusedByItsFirstBytes) {
  // The names swapped: the image is no patch by its first five bytes and is
  // not read further (held whole, it would be the largest memory of a run).
  const std::string rom = PlainRom(32768);
  WriteFile("game.gb", rom);
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  EXPECT_EQ(Run({"game.gb", "fix.ips"}), 0);
  EXPECT_EQ(m->TextAt(1, 9, 40), "ERROR: game.gb is not an IPS Patch file!");
  EXPECT_EQ(sys.bytes_read["game.gb"], 5u);
  EXPECT_EQ(ReadFile("game.gb"), rom);
  ExpectNothingWritten();
}

TEST_F(ApplyIpsPatchTest, DamagedPatchIsRefusedBeforeTheRomIsLookedAt) {
  WriteFile("fix.ips", IpsFile(DataRecord(0x200, "ab") + DataRecord(0x150, "cd")));
  EXPECT_EQ(Run({"fix.ips", "missing.gb"}), 0);
  EXPECT_EQ(m->TextAt(1, 9, 43), "ERROR: fix.ips is a damaged IPS Patch file!");
}

struct RefusedRomCase {
  const char* name;
  std::function<std::string()> content;
  friend void PrintTo(const RefusedRomCase& c, std::ostream* out) { *out << c.name; }
};

class ApplyIpsPatchRomRefusalTest : public ApplyIpsPatchTest,
                                    public ::testing::WithParamInterface<RefusedRomCase> {};

TEST_P(ApplyIpsPatchRomRefusalTest, RefusesAndChangesNothing) {
  ASSERT_EQ(mkdir("roms", 0755), 0);
  const std::string rom = GetParam().content();
  WriteFile("roms/My Game.gb", rom);
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  EXPECT_EQ(Run({"fix.ips", "roms/My Game.gb"}), 0);
  const std::string message = "ERROR: My Game.gb is not a Gameboy ROM!";
  EXPECT_EQ(m->TextAt(1, 9, 80), message + std::string(80 - message.size(), ' '));
  EXPECT_EQ(m->AttributeAt(1, 9), 0x0A);
  EXPECT_EQ(m->AttributeAt(message.size() + 1, 9), 0x07);
  ExpectUsageScreenHead();
  EXPECT_EQ(m->CursorColumn(), 1);
  EXPECT_EQ(m->CursorRow(), 11);
  EXPECT_EQ(ReadFile("roms/My Game.gb"), rom);
  ExpectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ApplyIpsPatchRomRefusalTest,
    ::testing::Values(RefusedRomCase{"CopierHeadered",
                                     [] { return tools::WithCopierHeader(PlainRom(32768)); }},
                      RefusedRomCase{"NoRom", [] { return PatternBytes(32768); }}),
    [](const ::testing::TestParamInfo<RefusedRomCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zobrix::testing
