// Files that change under the program or are not what their names say:
// directory entries that vanish or change between the listing's passes, a
// file that cannot be read, and a FIFO where the listing file goes. Each
// gets a clear outcome and nothing is lost. In-process on the test machine.
// (Symbolic links: hostile_links_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/posix/sys_calls.h"
#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "support/listing_lines.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"
#include "support/test_images.h"

namespace zobrix::testing {
namespace {

// Runs a change of the disk just before the nth open of a path (counted
// from 1), or makes opens of a path fail. A path is known by its directory's
// real path and its last component, however the program reaches it: by a
// path of its own or relative to an open directory.
class ChangingDisk : public posix::SysCalls {
 public:
  void BeforeOpen(const std::string& path, int nth, std::function<void()> change) {
    changes_[KeyOf(path)].push_back({nth, std::move(change)});
  }
  void RefuseOpens(const std::string& path, int error_number) {
    refused_[KeyOf(path)] = error_number;
  }

  int Open(const char* path, int flags, mode_t mode) override {
    if (const int refused = Opening(KeyOf(path))) {
      errno = refused;
      return -1;
    }
    return posix::SysCalls::Open(path, flags, mode);
  }
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    if (const int refused = Opening(KeyIn(dir_fd, path))) {
      errno = refused;
      return -1;
    }
    return posix::SysCalls::OpenAt(dir_fd, path, flags, mode);
  }

 private:
  static std::string RealDirectory(const std::string& directory) {
    char resolved[PATH_MAX];
    return ::realpath(directory.c_str(), resolved) != nullptr ? resolved : directory;
  }
  static std::string KeyOf(const std::string& path) {
    std::string directory = path;
    while (!directory.empty() && directory.back() != '/') directory.pop_back();
    const std::string name = path.substr(directory.size());
    return (directory.empty() ? RealDirectory(".") : RealDirectory(directory)) + "/" + name;
  }
  static std::string KeyIn(int dir_fd, const char* path) {
    if (dir_fd == AT_FDCWD || path[0] == '/') return KeyOf(path);
    return KeyOf(RealDirectory("/proc/self/fd/" + std::to_string(dir_fd)) + "/" + path);
  }
  // Counts the open and runs its change; the error number if it is refused.
  int Opening(const std::string& key) {
    const int count = ++opens_[key];
    for (auto& [nth, change] : changes_[key]) {
      if (nth == count && change) std::exchange(change, nullptr)();
    }
    const auto refused = refused_.find(key);
    return refused == refused_.end() ? 0 : refused->second;
  }

 private:
  std::map<std::string, int> opens_;
  std::map<std::string, std::vector<std::pair<int, std::function<void()>>>> changes_;
  std::map<std::string, int> refused_;
};

// The listing file's lines without their CR LF.
std::vector<std::string> ListingLines(const std::string& path) {
  return TextLines(ReadFile(path));
}

std::string Footer(int count) {
  return std::string(26, ' ') + std::to_string(count) + " Gameboy Games Listed" +
         std::string(22, ' ');
}

struct PassChange;
void PrintTo(const PassChange& change, std::ostream* out);

struct PassChange {
  const char* name;
  // The change comes before the classification pass opens this image:
  // "b.gb" (between the count and the classification of b.gb) or "c.gb"
  // (b.gb is classified, the record pass is still to come).
  const char* before_opening;
  std::function<void(const std::string& path)> change;
  bool listed;             // whether the changed file ends up in the listing
  const char* title = "";  // then the title its row shows
};

// The listing shows each image as its classification read it: a file
// changed in place after that keeps the row of what was read; a name
// that is gone, or no plain file any more, when the record pass searches
// is not listed.

// Same file, same size, new title bytes; the modification time is set a
// second on, as a later write shows on any clock.
void RewriteTitleInPlace(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "INPLACE", 7, 0x134), 7);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

const PassChange PassChanges[] = {
    {"VanishesBeforeClassification", "b.gb", [](const std::string& p) { ::unlink(p.c_str()); },
     false},
    {"VanishesBeforeTheRecordPass", "c.gb", [](const std::string& p) { ::unlink(p.c_str()); },
     false},
    {"TruncatedBeforeClassification", "b.gb",
     [](const std::string& p) { ::truncate(p.c_str(), 100); }, false},
    {"TruncatedBeforeTheRecordPass", "c.gb",
     [](const std::string& p) { ::truncate(p.c_str(), 100); }, true, "MIDDLE"},
    {"TruncatedInsideTheHeader", "c.gb", [](const std::string& p) { ::truncate(p.c_str(), 0x140); },
     true, "MIDDLE"},
    {"BecomesADirectory", "c.gb",
     [](const std::string& p) {
       ::unlink(p.c_str());
       ::mkdir(p.c_str(), 0755);
     },
     false},
    {"BecomesAFifo", "c.gb",
     [](const std::string& p) {
       ::unlink(p.c_str());
       ::mkfifo(p.c_str(), 0644);
     },
     false},
    {"ReplacedBeforeClassification", "b.gb",
     [](const std::string& p) { WriteFile(p, TitledRom("REPLACED")); }, true, "REPLACED"},
    {"ReplacedByAnotherRom", "c.gb",
     [](const std::string& p) { WriteFile(p, TitledRom("REPLACED")); }, true, "MIDDLE"},
    {"ReplacedByACopierHeaderedRom", "c.gb",
     [](const std::string& p) { WriteFile(p, tools::WithCopierHeader(TitledRom("HEADERED"))); },
     true, "MIDDLE"},
    {"RewrittenInPlaceBeforeTheRecordPass", "c.gb", RewriteTitleInPlace, true, "MIDDLE"},
};

void PrintTo(const PassChange& change, std::ostream* out) {
  *out << change.name;
}

class ListingPassChangeTest : public ::testing::TestWithParam<PassChange> {};

// Three images; the middle one changes between two of the passes. The
// listing holds exactly the images that the record pass found, each as
// its classification read it, its count says so, and no other file is
// touched.
TEST_P(ListingPassChangeTest, ListingHoldsWhatTheRecordPassFound) {
  const PassChange& change = GetParam();
  TempDir dir;
  const std::string roms = dir.File("roms");
  ::mkdir(roms.c_str(), 0755);
  WriteFile(roms + "/a.gb", TitledRom("FIRST"));
  WriteFile(roms + "/b.gb", TitledRom("MIDDLE"));
  WriteFile(roms + "/c.gb", TitledRom("LAST"));
  ChangingDisk disk;
  const std::string changed = roms + "/b.gb";
  disk.BeforeOpen(roms + "/" + change.before_opening, 1, [&] { change.change(changed); });
  ScopedChdir here(dir.path());
  TestMachine m({"l", roms}, disk);
  m.PushKeys("F");
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  EXPECT_EQ(FindPageDisplayProblem(m.page()), "");

  const std::vector<std::string> lines = ListingLines(dir.File("ZOBLIST.DOC"));
  const std::vector<std::string> rows = ListingRows(lines);
  ASSERT_EQ(rows.size(), change.listed ? 3u : 2u);
  EXPECT_EQ(rows.front().substr(0, 12), "a        gb ");
  EXPECT_EQ(rows.back().substr(0, 12), "c        gb ");
  if (change.listed) {
    EXPECT_NE(rows[1].find(change.title), std::string::npos) << rows[1];
  }
  EXPECT_EQ(lines[lines.size() - 2], Footer(static_cast<int>(rows.size())));
  EXPECT_TRUE(SameBytes(ReadFile(roms + "/a.gb"), TitledRom("FIRST")));
  EXPECT_TRUE(SameBytes(ReadFile(roms + "/c.gb"), TitledRom("LAST")));
}

INSTANTIATE_TEST_SUITE_P(ReliabilityHostileFiles, ListingPassChangeTest,
                         ::testing::ValuesIn(PassChanges),
                         [](const ::testing::TestParamInfo<PassChange>& info) {
                           return std::string(info.param.name);
                         });

// A file that was no image when it was classified and is one by the
// record pass gets no row (the listing shows what was read, and each file
// is opened once), and the count follows the rows.
TEST(ReliabilityListingPassTest, FileThatBecomesAnImageAfterItsClassificationIsNotListed) {
  TempDir dir;
  const std::string roms = dir.File("roms");
  ::mkdir(roms.c_str(), 0755);
  WriteFile(roms + "/a.gb", TitledRom("FIRST"));
  WriteFile(roms + "/b.gb", "not yet an image");
  WriteFile(roms + "/c.gb", TitledRom("LAST"));
  ChangingDisk disk;
  disk.BeforeOpen(roms + "/c.gb", 1, [&] { WriteFile(roms + "/b.gb", TitledRom("LATE")); });
  ScopedChdir here(dir.path());
  TestMachine m({"l", roms}, disk);
  m.PushKeys("T");
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  const std::vector<std::string> lines = ListingLines(dir.File("ZOBLIST.DOC"));
  const std::vector<std::string> rows = ListingRows(lines);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.front().substr(0, 12), "a        gb ");
  EXPECT_EQ(rows.back().substr(0, 12), "c        gb ");
  EXPECT_EQ(lines[lines.size() - 2], Footer(2));
}

// An image with a second name in another directory, rewritten in place
// through that name between the passes: its row shows the title its
// classification read, and every image keeps its row.
TEST(ReliabilityListingPassTest, ImageRewrittenThroughItsOtherLinkKeepsTheRowItWasReadWith) {
  TempDir dir;
  const std::string roms = dir.File("roms");
  ::mkdir(roms.c_str(), 0755);
  WriteFile(roms + "/a.gb", TitledRom("FIRST"));
  WriteFile(roms + "/b.gb", TitledRom("MIDDLE"));
  WriteFile(roms + "/c.gb", TitledRom("LAST"));
  ASSERT_EQ(::link((roms + "/b.gb").c_str(), dir.File("b-elsewhere.gb").c_str()), 0);
  ChangingDisk disk;
  disk.BeforeOpen(roms + "/c.gb", 1, [&] { RewriteTitleInPlace(dir.File("b-elsewhere.gb")); });
  ScopedChdir here(dir.path());
  TestMachine m({"l", roms}, disk);
  m.PushKeys("F");
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  const std::vector<std::string> rows = ListingRows(ListingLines(dir.File("ZOBLIST.DOC")));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[1].find("MIDDLE"), std::string::npos) << rows[1];
}

TEST(ReliabilityListingPassTest, EveryFileVanishingLeavesNoListing) {
  TempDir dir;
  const std::string roms = dir.File("roms");
  ::mkdir(roms.c_str(), 0755);
  ChangingDisk disk;
  for (const char* name : {"/a.gb", "/b.gb"}) {
    WriteFile(roms + name, TitledRom("GONE"));
    disk.BeforeOpen(roms + name, 1, [path = roms + name] { ::unlink(path.c_str()); });
  }
  ScopedChdir here(dir.path());
  TestMachine m({"l", roms}, disk);
  m.PushKeys("M");
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  EXPECT_FALSE(PathExists(dir.File("ZOBLIST.DOC")));
}

// A file whose open is refused (EACCES, as for a file without read
// permission): every command reports it as not found and writes nothing.
TEST(ReliabilityUnreadableFileTest, EveryCommandTakesItForMissingInProcess) {
  TempDir dir;
  const std::string locked = dir.File("locked.gb");
  const std::string content = tools::WithCopierHeader(TitledRom("LOCKED"));
  WriteFile(locked, content);
  WriteFile(dir.File("fix.ips"), "PATCHEOF");
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"i", locked},
                                             {"r", locked},
                                             {"a", locked},
                                             {"c", locked},
                                             {"e", locked},
                                             {"p", dir.File("fix.ips"), locked},
                                             {"p", locked, dir.File("fix.ips")}}) {
    ChangingDisk disk;
    disk.RefuseOpens(locked, EACCES);
    TestMachine m(arguments, disk);
    EXPECT_EQ(RunZobrix(m), 0) << arguments[0];
    EXPECT_EQ(m.RuntimeErrorReport(), "") << arguments[0];
    EXPECT_EQ(m.TextAt(1, 9, 22), "ERROR: File not found ") << arguments[0];
    EXPECT_TRUE(SameBytes(ReadFile(locked), content)) << arguments[0];
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"fix.ips", "locked.gb"}));
  }
}

// A FIFO where the listing file goes cannot be opened for writing without
// a reader: the listing ends with its creation error, it never waits.
TEST(ReliabilityHostileFilesTest, FifoInPlaceOfTheListingFileIsACreationError) {
  TempDir dir;
  const std::string roms = dir.File("roms");
  ::mkdir(roms.c_str(), 0755);
  WriteFile(roms + "/a.gb", TitledRom("FIFO"));
  ASSERT_EQ(::mkfifo(dir.File("ZOBLIST.DOC").c_str(), 0644), 0);
  ScopedChdir here(dir.path());
  TestMachine m({"l", roms});
  m.PushKeys("F");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.TextAt(1, 10, 27), "ERROR: File creation error!");
  struct stat st {};
  ASSERT_EQ(::lstat(dir.File("ZOBLIST.DOC").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace zobrix::testing
