// Tests of the drive table: DOS paths, path expansion, CD-ROM drives.
#include "platform/posix/drive_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_pattern.h"
#include "platform/posix/work_directory.h"
#include "support/file_mode.h"
#include "support/temp_dir.h"

namespace zobrix::posix {
namespace {

using testing::ScopedChdir;
using testing::TempDir;

// Turns slashes into backslashes and folds only a to z, by subtracting 32, so bytes above 0x7F
// pass unchanged. No drive letter is added; callers prefix "C:" themselves. "/tmp/ab" becomes
// "\TMP\AB".
std::string UpperDos(const std::string& host_path) {
  std::string dos;
  for (char c : host_path) {
    dos.push_back(c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  }
  return dos;
}

// Resolves symbolic links, since the temporary directory may itself be reached through one and the
// expected path must match what the current directory resolves to. A path that cannot be resolved
// gives an empty string.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? buffer : "";
}

struct PathCase {
  const char* given;
  const char* expected;
};

TEST(DriveTableTest, DosPathKeepsItsLetterAndIsNormalised) {
  // The test never makes this directory; the DOS paths below are worked out from their text alone.
  DriveTable drives("/work-drive");
  const std::vector<PathCase> cases = {
      {"c:\\roms\\game.gb", "C:\\ROMS\\GAME.GB"},
      {"C:\\ZOBRIX\xFF\xFF.$$$", "C:\\ZOBRIX\xFF\xFF.$$$"},
      {"d:game.gb", "D:\\GAME.GB"},
      {"D:", "D:\\"},
      {"C:\\a\\..\\b\\.\\x.gb", "C:\\B\\X.GB"},
      {"C:\\..\\..\\x", "C:\\X"},
      {"c:/a/b", "C:\\A\\B"},
      {"e:\\caf\x82.gb", "E:\\CAF\x82.GB"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(drives.ExpandPath(c.given), c.expected);
  }
}

TEST(DriveTableTest, DosPathMapsToItsDrivesDirectoryAndNeverLeavesIt) {
  DriveTable drives("/state/zobrix");
  // The letter is assigned in lower case and looked up as "E:" below, so case must not matter to
  // the table. Drive C needs no assignment: it stands for the directory given to the constructor.
  drives.Assign('e', "/mnt/roms");
  const std::vector<PathCase> cases = {
      {"C:\\ZOBRIX\xFF\xFF.$$$", "/state/zobrix/ZOBRIX\xFF\xFF.$$$"},
      {"c:\\sub\\file.gb", "/state/zobrix/sub/file.gb"},
      {"C:\\", "/state/zobrix"},
      {"C:\\..\\..\\etc\\passwd", "/state/zobrix/etc/passwd"},
      {"E:\\game.gb", "/mnt/roms/game.gb"},
      {"Q:\\game.gb", ""},  // a drive that stands for nothing
      // Host paths are used as given.
      {"roms/game.gb", "roms/game.gb"},
      {"roms\\game.gb", "roms\\game.gb"},
      {"/abs/x.gb", "/abs/x.gb"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(drives.ToHostPath(c.given), c.expected);
  }
}

// A DOS path is a letter of either case followed at once by a colon, with or without anything
// after it. "1:\x" and "::" fail on the letter, "/c:/x" on the place of the colon.
TEST(DriveTableTest, RecognisesDosPaths) {
  struct Case {
    const char* path;
    bool dos;
  };
  const std::vector<Case> cases = {{"C:\\X", true},  {"c:x", true},      {"Z:", true},
                                   {"1:\\x", false}, {"C", false},       {"", false},
                                   {"/c:/x", false}, {"game.gb", false}, {"::", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsDosPath(c.path), c.dos);
  }
}

TEST(DriveTableTest, HostPathLiesOnDriveC) {
  TempDir dir;
  const std::string real = RealPath(dir.path());
  DriveTable drives(dir.File("work"));
  // The relative names below are expanded from the current directory, so it must be changed before
  // the first of them.
  ScopedChdir chdir(dir.path());
  EXPECT_EQ(drives.ExpandPath("game.gb"), "C:" + UpperDos(real) + "\\GAME.GB");
  // "sub" does not exist, yet ".." still cancels it: the path need not be there to be expanded.
  EXPECT_EQ(drives.ExpandPath("sub/../rom.gb"), "C:" + UpperDos(real) + "\\ROM.GB");
  // An empty path stands for the current directory itself and gets no trailing backslash, unlike
  // the root two lines on.
  EXPECT_EQ(drives.ExpandPath(""), "C:" + UpperDos(real));
  EXPECT_EQ(drives.ExpandPath("/x/y.gb"), "C:\\X\\Y.GB");
  EXPECT_EQ(drives.ExpandPath("/"), "C:\\");
}

TEST(DriveTableTest, AssignedDirectoryIsTheRootOfItsDrive) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("cd").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("cd/inner").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("cdrom").c_str(), 0755), 0);
  // The work directory lies beside "cd", not inside it, so neither of the assigned drives covers
  // it.
  DriveTable drives(dir.File("work"));
  drives.Assign('D', dir.File("cd"));
  // F lies inside D on purpose, so a path below "cd/inner" has two candidate drives.
  drives.Assign('F', dir.File("cd/inner"));
  const std::vector<PathCase> cases = {
      {"cd/game.gb", "D:\\GAME.GB"},
      {"cd", "D:\\"},
      {"cd/not/yet/there.gb", "D:\\NOT\\YET\\THERE.GB"},
      {"cd/inner/x.gb", "F:\\X.GB"},  // the longest assigned directory wins
      {"cd/inner/../y.gb", "D:\\Y.GB"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(drives.ExpandPath(dir.File(c.given)), c.expected);
  }
  // Whole components only: "cdrom" is not inside "cd".
  EXPECT_EQ(drives.ExpandPath(dir.File("cdrom/x.gb"))[0], 'C');
  // "cd.gb" begins with the same bytes as "cd" but is another component, so it falls back to C.
  // Only the letter is compared because the rest depends on the temporary path.
  EXPECT_EQ(drives.ExpandPath(dir.File("cd.gb"))[0], 'C');
}

TEST(DriveTableTest, RelativePathFromInsideAnAssignedDirectoryLiesOnItsDrive) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("cd").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("cd/games").c_str(), 0755), 0);
  DriveTable drives(dir.File("work"));
  drives.Assign('D', dir.File("cd"));
  // Declared after dir, so it is destroyed before the temporary directory is.
  ScopedChdir chdir(dir.File("cd/games"));
  EXPECT_EQ(drives.ExpandPath("game.gb"), "D:\\GAMES\\GAME.GB");
  EXPECT_EQ(drives.ExpandPath("ZOBLIST.DOC"), "D:\\GAMES\\ZOBLIST.DOC");
  EXPECT_EQ(drives.ExpandPath("../x.gb"), "D:\\X.GB");
  // Two steps up from "cd/games" leave the assigned directory, so the path is no longer on D.
  EXPECT_EQ(drives.ExpandPath("../../x.gb")[0], 'C');
  // The work file keeps its own letter wherever the current directory is.
  EXPECT_EQ(drives.ExpandPath("C:\\ZOBRIX\xFF\xFF.$$$")[0], 'C');
}

TEST(DriveTableTest, SymbolicLinkIntoAnAssignedDirectoryLiesOnItsDrive) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("cd").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.File("cd").c_str(), dir.File("link").c_str()), 0);
  DriveTable drives(dir.File("work"));
  drives.Assign('D', dir.File("cd"));
  // The path as written lies outside "cd"; only following the link brings it onto D.
  EXPECT_EQ(drives.ExpandPath(dir.File("link/game.gb")), "D:\\GAME.GB");
}

TEST(DriveTableTest, CdromDrivesAsSet) {
  DriveTable drives("/work-drive");
  EXPECT_EQ(drives.CdromDriveLetter(), 0);
  EXPECT_EQ(drives.CdromDriveCount(), 0);
  drives.SetCdromDrives('e', 2);
  EXPECT_EQ(drives.CdromDriveLetter(), 'E');
  EXPECT_EQ(drives.CdromDriveCount(), 2);
  drives.SetCdromDrives('C');
  EXPECT_EQ(drives.CdromDriveLetter(), 'C');
  // A count of zero means no CD-ROM drive, so the letter reads 0 although D was named.
  drives.SetCdromDrives('D', 0);
  EXPECT_EQ(drives.CdromDriveLetter(), 0);
}

TEST(DriveTableTest, CdromProbeRunsOnceWhenTheDrivesAreFirstAskedFor) {
  struct ProbeCase {
    const char* name;
    bool mounted;
    char letter;
    int count;
  };
  for (const ProbeCase& c :
       {ProbeCase{"Mounted", true, 'D', 1}, ProbeCase{"NotMounted", false, 0, 0}}) {
    DriveTable drives("/work-drive");
    int probes = 0;
    drives.SetCdromProbe('d', [&] {
      // Counts the calls, so the test can tell a remembered answer from a second probe.
      ++probes;
      return c.mounted;
    });
    // Which drive could be one is known without asking.
    EXPECT_TRUE(drives.MayBeCdromDrive('D')) << c.name;
    EXPECT_FALSE(drives.MayBeCdromDrive('C')) << c.name;
    EXPECT_FALSE(drives.MayBeCdromDrive('E')) << c.name;
    EXPECT_EQ(probes, 0) << c.name;
    // This first question runs the probe; the two after it must reuse its answer, which leaves the
    // count at 1.
    EXPECT_EQ(drives.CdromDriveLetter(), c.letter) << c.name;
    EXPECT_EQ(drives.CdromDriveCount(), c.count) << c.name;
    EXPECT_EQ(drives.CdromDriveLetter(), c.letter) << c.name;
    EXPECT_EQ(probes, 1) << c.name;
    // Once the probe has answered, its result replaces the guess by letter: D stays possible only
    // when a disc was reported.
    EXPECT_EQ(drives.MayBeCdromDrive('D'), c.mounted) << c.name;
  }
}

TEST(DriveTableTest, SetDrivesMayBeCdromDrivesWithinTheirLetters) {
  DriveTable drives("/work-drive");
  EXPECT_FALSE(drives.MayBeCdromDrive('D'));
  // Two drives from E cover E and F, so D and G on either side must be refused.
  drives.SetCdromDrives('e', 2);
  EXPECT_FALSE(drives.MayBeCdromDrive('D'));
  EXPECT_TRUE(drives.MayBeCdromDrive('E'));
  EXPECT_TRUE(drives.MayBeCdromDrive('f'));
  EXPECT_FALSE(drives.MayBeCdromDrive('G'));
}

TEST(DriveTableTest, OpticalDetectionLeavesOtherFileSystemsOnDriveC) {
  TempDir dir;
  // Relies on the temporary directory not being on an optical disc; otherwise C would not be the
  // expected drive.
  DriveTable drives(dir.File("work"), DriveTable::Detection::OpticalFileSystems);
  EXPECT_EQ(drives.ExpandPath(dir.File("game.gb"))[0], 'C');
  EXPECT_EQ(drives.ExpandPath(dir.File("no/such/dir/game.gb"))[0], 'C');
}

TEST(DriveTableTest, WorkDirectoryIsCreatedPrivateWithItsParents) {
  TempDir dir;
  // Neither "state" nor "zobrix" exists yet, so both levels have to be made, and both must come
  // out closed to group and others.
  const std::string work = dir.File("state/zobrix");
  DriveTable drives(work);
  EnsureWorkDirectory(drives.WorkDirectory());
  EXPECT_EQ(testing::FileMode(work), 0700u);
  EXPECT_EQ(testing::FileMode(dir.File("state")), 0700u);
  EnsureWorkDirectory(drives.WorkDirectory());  // a second time finds it there
  testing::WriteFile(dir.File("plain"), "x");
  // "plain" is a regular file, so no directory can be made below it, and the failure must surface
  // as an IoError.
  DriveTable blocked(dir.File("plain/zobrix"));
  EXPECT_THROW(EnsureWorkDirectory(blocked.WorkDirectory()), IoError);
}

}  // namespace
}  // namespace zobrix::posix
