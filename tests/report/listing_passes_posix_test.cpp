// The listing's three passes over one directory on the POSIX host, with
// changes made through its system calls: each pass reads the directory
// afresh, so a name made or renamed between them is seen by the next one.
#include "report/listing_passes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "support/failing_sys_calls.h"
#include "support/listing_lines.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zobrix::testing {
namespace {

// Runs a change before the first open of a chosen name.
class ListedDirectorySysCalls : public FailingSysCalls {
 public:
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    if (change && std::string(path) == change_before) std::exchange(change, nullptr)();
    return FailingSysCalls::OpenAt(dir_fd, path, flags, mode);
  }

  std::string change_before;
  std::function<void()> change;
};

// A directory of five images.
std::string MakeImages(const TempDir& dir) {
  const std::string roms = dir.File("roms");
  ::mkdir(roms.c_str(), 0755);
  for (int i = 0; i < 5; ++i) {
    WriteFile(roms + "/game" + std::to_string(i) + ".gb", TitledRom("GAME" + std::to_string(i)));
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

TEST(ReportListingPassesTest, NameMadeBetweenThePassesIsSeenByTheNextOne) {
  TempDir dir;
  const std::string roms = MakeImages(dir);
  ListedDirectorySysCalls sys;
  // While the classification pass opens the images: the record pass finds
  // the new one and lists it.
  sys.change_before = "game2.gb";
  sys.change = [&] { WriteFile(roms + "/late.gb", TitledRom("LATE")); };
  const std::vector<std::string> lines = ListAndRead(sys, dir, roms);
  EXPECT_EQ(RowNames(lines),
            (std::vector<std::string>{"game0", "game1", "game2", "game3", "game4", "late"}));
}

TEST(ReportListingPassesTest, NameRenamedBetweenThePassesIsSeenByTheNextOne) {
  TempDir dir;
  const std::string roms = MakeImages(dir);
  ListedDirectorySysCalls sys;
  sys.change_before = "game2.gb";
  sys.change = [&] { ::rename((roms + "/game4.gb").c_str(), (roms + "/renamed.gb").c_str()); };
  const std::vector<std::string> lines = ListAndRead(sys, dir, roms);
  EXPECT_EQ(RowNames(lines),
            (std::vector<std::string>{"game0", "game1", "game2", "game3", "renamed"}));
}

}  // namespace
}  // namespace zobrix::testing
