// Tests of the IPS command on the POSIX file layer: a disk that fills up,
// bytes that cannot be read and a failing write of the commit, through a
// seam of the POSIX system calls; and an output on a drive of the POSIX
// drive table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "rewrite/apply_ips_patch.h"
#include "rewrite/apply_ips_patch_fixture.h"
#include "rewrite/ips_test_support.h"

namespace zobrix::testing {
namespace {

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

// The names swapped: the image is no patch by its first five bytes and is
// not read further (held whole, it would be the largest memory of a run).
TEST_F(ApplyIpsPatchTest, ImageNamedAsThePatchIsRefusedByItsFirstBytes) {
  const std::string rom = PlainRom(32768);
  WriteFile("game.gb", rom);
  WriteFile("fix.ips", IpsFile(DataRecord(0x150, "abc")));
  EXPECT_EQ(Run({"game.gb", "fix.ips"}), 0);
  EXPECT_EQ(m->TextAt(1, 9, 40), "ERROR: game.gb is not an IPS Patch file!");
  EXPECT_EQ(sys.bytes_read["game.gb"], 5u);
  EXPECT_EQ(ReadFile("game.gb"), rom);
  ExpectNothingWritten();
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

}  // namespace
}  // namespace zobrix::testing
