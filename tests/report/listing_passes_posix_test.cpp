// The listing's three passes over one directory on the POSIX host: the
// later ones take the names an earlier one read while the directory's stamp
// shows that none was made, removed or renamed since, and read the
// directory afresh otherwise; files read on threads.
#include "report/listing_passes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "report/listing_passes_fixture.h"
#include "support/failing_sys_calls.h"
#include "support/listing_lines.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zobrix::testing {
namespace {

// Counts the reads of the listed directory (a run reads others, such as the
// work directory at its end) and runs a change before the first open of a
// chosen name.
class ListedDirectorySysCalls : public FailingSysCalls {
 public:
  DIR* OpenDir(const char* path) override {
    if (std::string(path).ends_with("/roms")) ++listed_directory_reads;
    return FailingSysCalls::OpenDir(path);
  }
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    if (change && std::string(path) == change_before) std::exchange(change, nullptr)();
    return FailingSysCalls::OpenAt(dir_fd, path, flags, mode);
  }

  int listed_directory_reads = 0;
  std::string change_before;
  std::function<void()> change;
};

// A directory of five images whose names were last changed an hour ago,
// or just now.
std::string MakeImages(const TempDir& dir, bool settled) {
  const std::string roms = dir.File("roms");
  ::mkdir(roms.c_str(), 0755);
  for (int i = 0; i < 5; ++i) {
    WriteFile(roms + "/game" + std::to_string(i) + ".gb", TitledRom("GAME" + std::to_string(i)));
  }
  if (settled) {
    const struct timespec hour_ago = {std::time(nullptr) - 3600, 0};
    const struct timespec times[2] = {hour_ago, hour_ago};
    EXPECT_EQ(::utimensat(AT_FDCWD, roms.c_str(), times, 0), 0);
  }
  return roms;
}

std::vector<std::string> ListAndRead(ListedDirectorySysCalls& sys, const TempDir& dir,
                                     const std::string& roms) {
  ScopedChdir here(dir.path());
  TestMachine m({"l", roms}, sys);
  m.PushKeys("F");
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  return TextLines(ReadFile(dir.File("ZOBLIST.DOC")));
}

TEST(ReportListingPassesTest, SettledDirectoryIsReadOnceAndListedAsAfresh) {
  TempDir settled_dir, fresh_dir;
  ListedDirectorySysCalls settled_sys, fresh_sys;
  const std::vector<std::string> settled =
      ListAndRead(settled_sys, settled_dir, MakeImages(settled_dir, true));
  const std::vector<std::string> fresh =
      ListAndRead(fresh_sys, fresh_dir, MakeImages(fresh_dir, false));
  EXPECT_EQ(settled_sys.listed_directory_reads, 1);
  // Names changed moments ago could change again within the same tick of
  // the clock, unseen: every pass reads them.
  EXPECT_EQ(fresh_sys.listed_directory_reads, 3);
  EXPECT_EQ(settled, fresh);
  EXPECT_EQ(RowNames(settled),
            (std::vector<std::string>{"game0", "game1", "game2", "game3", "game4"}));
}

TEST(ReportListingPassesTest, NameMadeBetweenThePassesIsSeenByTheNextOne) {
  TempDir dir;
  const std::string roms = MakeImages(dir, true);
  ListedDirectorySysCalls sys;
  // While the classification pass opens the images: the record pass finds
  // the new one and lists it.
  sys.change_before = "game2.gb";
  sys.change = [&] { WriteFile(roms + "/late.gb", TitledRom("LATE")); };
  const std::vector<std::string> lines = ListAndRead(sys, dir, roms);
  EXPECT_EQ(sys.listed_directory_reads, 2);
  EXPECT_EQ(RowNames(lines),
            (std::vector<std::string>{"game0", "game1", "game2", "game3", "game4", "late"}));
}

TEST(ReportListingPassesTest, NameRenamedBetweenThePassesIsSeenByTheNextOne) {
  TempDir dir;
  const std::string roms = MakeImages(dir, true);
  ListedDirectorySysCalls sys;
  sys.change_before = "game2.gb";
  sys.change = [&] { ::rename((roms + "/game4.gb").c_str(), (roms + "/renamed.gb").c_str()); };
  const std::vector<std::string> lines = ListAndRead(sys, dir, roms);
  EXPECT_EQ(sys.listed_directory_reads, 2);
  EXPECT_EQ(RowNames(lines),
            (std::vector<std::string>{"game0", "game1", "game2", "game3", "renamed"}));
}

struct ThreadedRun {
  std::string listing;
  std::vector<std::string> meter_rows;  // the meter's rows each time they changed
  std::string final_page;
};

ThreadedRun ListWithReaderThreads(const TempDir& dir, const std::string& roms,
                                  std::size_t threads) {
  ScopedChdir here(dir.path());
  TestMachine m({"l", roms});
  m.SetReaderThreads(threads);
  m.PushKeys("F");
  ThreadedRun run;
  m.WatchPage([&] {
    const std::string meter = m.RowText(11) + m.RowText(12) + m.RowText(13);
    if (run.meter_rows.empty() || run.meter_rows.back() != meter) run.meter_rows.push_back(meter);
  });
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  run.listing = ReadFile(dir.File("ZOBLIST.DOC"));
  for (int row = 1; row <= 25; ++row) run.final_page += m.RowText(row);
  return run;
}

// Files opened and read on four threads give the listing, and the meter
// every step of it, that one thread gives.
TEST(ReportListingPassesTest, FilesReadOnThreadsGiveTheListingAndMeterOfOneThread) {
  TempDir dir;
  const std::string roms = dir.File("roms");
  const std::vector<std::string> expected_rows = MakeMixedFolder(roms);
  const ThreadedRun one = ListWithReaderThreads(dir, roms, 1);
  const ThreadedRun four = ListWithReaderThreads(dir, roms, 4);
  const std::vector<std::string> lines = TextLines(four.listing);
  EXPECT_EQ(ListingRows(lines), expected_rows);
  EXPECT_EQ(lines[lines.size() - 2], std::string(26, ' ') + std::to_string(expected_rows.size()) +
                                         " Gameboy Games Listed" + std::string(22, ' '));
  EXPECT_EQ(four.listing, one.listing);
  EXPECT_EQ(four.meter_rows, one.meter_rows);
  EXPECT_GT(four.meter_rows.size(), 100u);
  EXPECT_EQ(four.final_page, one.final_page);
}

}  // namespace
}  // namespace zobrix::testing
