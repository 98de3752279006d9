// Tests of the per-run work files and the clean-up of ended runs' files.
#include "platform/posix/work_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ostream>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/posix/file_system.h"
#include "platform/posix/temporary_file_record.h"
#include "rom_builder.h"
#include "support/failing_sys_calls.h"
#include "support/file_mode.h"
#include "support/rewrite_cases.h"
#include "support/shared_drive_machine.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zobrix::posix {
namespace {

using testing::ListDirectory;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The length is given explicitly: 3 for the drive and backslash, 6 letters, 2 bytes of 0xFF, the
// dot and 3 dollar signs make 15. substr(3) elsewhere drops the drive part and leaves the bare
// file name.
const std::string WorkFileName("C:\\ZOBRIX\xFF\xFF.$$$", 15);

// One run: its drive table and file system on a shared work directory.
struct ProgramRun {
  // Several of these objects in one process stand for several runs, so a run's lock has to keep
  // them apart even there. A classic fcntl record lock, which belongs to the process, would not do
  // that.
  explicit ProgramRun(const std::string& work_directory) : drives(work_directory), files(drives) {}
  DriveTable drives;
  PosixFileSystem files;

  // The program's fixed DOS name goes in; the file system puts the run's own host file behind it.
  // Repeated calls replace the content of that same file.
  void WriteWorkFile(const std::string& content) {
    File file = files.Create(WorkFileName);
    file.Write(content);
    file.Close();
  }
  std::string ReadWorkFile() {
    File file = files.OpenRead(WorkFileName);
    // The string is sized first, because Read fills memory that must already be there.
    std::string content(file.Size(), '\0');
    file.Read(content.data(), static_cast<std::uint32_t>(content.size()));
    return content;
  }
};

// Runs in a child process that make their work files (read-only ones
// where told) and are then killed: no destructor and no clean-up runs,
// their lock files stay (unlocked).
void LeaveKilledRuns(const std::string& work_directory, const std::vector<std::string>& contents,
                     const std::vector<bool>& read_only = {}) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      std::vector<std::unique_ptr<ProgramRun>> runs;
      for (std::size_t i = 0; i < contents.size(); ++i) {
        runs.push_back(std::make_unique<ProgramRun>(work_directory));
        runs.back()->WriteWorkFile(contents[i]);
        if (i < read_only.size() && read_only[i]) {
          runs.back()->files.SetAttributes(WorkFileName, Attributes{attribute::ReadOnly, 0});
        }
      }
      _exit(0);  // no destructor runs: as SIGKILL leaves it
    } catch (...) {
      _exit(1);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Matches the part anywhere in the name, not only at the end. The tests pass ".$$$" to find work
// files and ".lock" to find lock files.
std::vector<std::string> NamesWith(const std::string& directory, const std::string& part) {
  std::vector<std::string> names;
  for (const std::string& name : ListDirectory(directory)) {
    if (name.find(part) != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST(WorkFilesTest, EachRunHasAWorkFileOfItsOwn) {
  TempDir work;
  WorkFiles first(work.path(), SysCalls::Posix());
  WorkFiles second(work.path(), SysCalls::Posix());
  const std::string name = "ZOBRIX\xFF\xFF.$$$";
  // Before its lock a run has no work file of its own: the bare name.
  EXPECT_EQ(first.HostPathOfWorkFile(), work.path() + "/" + name);
  // Neither the constructors nor the question for a path create anything; the directory changes
  // only once a lock is taken.
  EXPECT_TRUE(ListDirectory(work.path()).empty());
  // The name of its own comes with the lock, so HoldLock has to precede the question for the path.
  // Another run can then tell from the lock whether the file is still in use.
  first.HoldLock();
  second.HoldLock();
  const std::string a = first.HostPathOfWorkFile();
  const std::string b = second.HostPathOfWorkFile();
  EXPECT_NE(a, b);
  EXPECT_EQ(a, first.HostPathOfWorkFile());  // stable for the run
  for (const std::string& path : {a, b}) {
    // rfind with position 0 matches only at the start. Between this prefix and the .$$$ ending
    // lies the part that differs from run to run, so both ends stay recognisable to the clean-up.
    EXPECT_EQ(path.rfind(work.path() + "/ZOBRIX\xFF\xFF.", 0), 0u) << path;
    EXPECT_TRUE(path.ends_with(".$$$")) << path;
  }
}

TEST(WorkFilesTest, TwoRunsNeverTouchEachOthersWorkFile) {
  TempDir work;
  ProgramRun first(work.path());
  ProgramRun second(work.path());
  first.WriteWorkFile("first run's image");
  second.WriteWorkFile("second run's image");
  EXPECT_EQ(first.ReadWorkFile(), "first run's image");
  EXPECT_EQ(second.ReadWorkFile(), "second run's image");

  // One run's clean-up and deletion leave the other's file alone.
  first.files.DeleteAbandonedWorkFiles();
  second.files.DeleteAbandonedWorkFiles();
  first.files.Delete(WorkFileName);
  // Empty attributes mean that the file is gone. The same DOS name still leads the second run to
  // its own file.
  EXPECT_FALSE(first.files.GetAttributes(WorkFileName));
  EXPECT_EQ(second.ReadWorkFile(), "second run's image");
  // Deleting the work file does not use up the run: it can create the file again without
  // disturbing the other.
  first.WriteWorkFile("again");
  EXPECT_EQ(second.ReadWorkFile(), "second run's image");
}

TEST(WorkFilesTest, WorkFileIsPrivateAndBehindItsDosName) {
  TempDir work;
  ProgramRun run(work.path());
  run.WriteWorkFile("image");
  const std::vector<std::string> work_files = NamesWith(work.path(), ".$$$");
  ASSERT_EQ(work_files.size(), 1u);
  EXPECT_EQ(testing::FileMode(work.File(work_files[0])), 0600u);
  // The directory search reports the name the program knows.
  const std::vector<DirEntry> found =
      run.files.SearchDirectory(WorkFileName, attribute::AnyEntry).Entries();
  ASSERT_EQ(found.size(), 1u);
  // The host name carries the run's own part, but the search has to give back the plain name,
  // since that is the one the program compares and opens. The size 5 is that of "image".
  EXPECT_EQ(found[0].name, WorkFileName.substr(3));
  EXPECT_EQ(found[0].size, 5u);
}

TEST(WorkFilesTest, WorkFileIsNeverWrittenThroughASymbolicLink) {
  TempDir work, elsewhere;
  const std::string victim = elsewhere.File("victim");
  WriteFile(victim, "precious");
  ProgramRun run(work.path());
  run.WriteWorkFile("first");
  const std::vector<std::string> work_files = NamesWith(work.path(), ".$$$");
  ASSERT_EQ(work_files.size(), 1u);
  const std::string host = work.File(work_files[0]);
  // A run's host path stays the same, so the link put in its place is exactly what the second
  // Create meets. Opening it with plain truncation would follow the link and empty the victim.
  ASSERT_EQ(unlink(host.c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), host.c_str()), 0);

  run.WriteWorkFile("second");
  EXPECT_EQ(ReadFile(victim), "precious");
  struct stat st;
  ASSERT_EQ(lstat(host.c_str(), &st), 0);
  // The link itself must have given way to a new regular file. lstat shows this where stat would
  // report the target; the mask 07777 strips the file type from the mode before the comparison.
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(run.ReadWorkFile(), "second");
}

TEST(WorkFilesTest, ReadOnlyWorkFileIsClearedAndCreatedAgain) {
  TempDir work;
  ProgramRun run(work.path());
  run.WriteWorkFile("old");
  ASSERT_TRUE(run.files.SetAttributes(WorkFileName, Attributes{attribute::ReadOnly, 0}));
  // As on DOS, creating over a read-only file is an error, so the attribute has to be cleared
  // before the file can be written again.
  EXPECT_THROW(run.files.Create(WorkFileName), IoError);
  ASSERT_TRUE(run.files.SetAttributes(WorkFileName, Attributes{}));
  run.WriteWorkFile("new");
  EXPECT_EQ(run.ReadWorkFile(), "new");
}

TEST(WorkFilesTest, CleanUpDeletesWorkFilesOfEndedRunsOnly) {
  TempDir work;
  WriteFile(work.File("notes.txt"), "not ours");
  LeaveKilledRuns(work.path(), {"left over", "left over, read-only"}, {false, true});
  ASSERT_EQ(NamesWith(work.path(), ".$$$").size(), 2u);

  ProgramRun live(work.path());
  live.WriteWorkFile("live");
  ProgramRun cleaner(work.path());
  cleaner.WriteWorkFile("cleaner's own");
  cleaner.files.DeleteAbandonedWorkFiles();

  EXPECT_EQ(NamesWith(work.path(), ".$$$").size(), 2u);
  EXPECT_EQ(live.ReadWorkFile(), "live");
  EXPECT_EQ(cleaner.ReadWorkFile(), "cleaner's own");
  EXPECT_EQ(ReadFile(work.File("notes.txt")), "not ours");
  // The ended runs' lock files went with their work files.
  EXPECT_EQ(ListDirectory(work.path()).size(), 5u);  // 2 work files, 2 locks, notes
}

// However a run ends in-process (a chosen end, a run-time error, any
// exception), the machine goes and takes the run's work file, read-only
// or not, and its lock along.
TEST(WorkFilesTest, RunThatEndsWithItsWorkFileLeavesNothing) {
  for (const bool read_only : {false, true}) {
    TempDir work;
    {
      ProgramRun run(work.path());
      run.WriteWorkFile("a whole copy of the image");
      if (read_only) {
        ASSERT_TRUE(run.files.SetAttributes(WorkFileName, Attributes{attribute::ReadOnly, 0}));
      }
      ASSERT_EQ(ListDirectory(work.path()).size(), 2u);
    }
    EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{}) << read_only;
  }
}

// A run that writes clears what ended runs left as soon as it takes its
// lock, before its own work file exists: a full work drive has room again.
TEST(WorkFilesTest, TakingTheLockClearsWhatEndedRunsLeft) {
  TempDir work, dir;
  LeaveKilledRuns(work.path(), {"left over"});
  const std::vector<std::string> left = ListDirectory(work.path());
  ASSERT_EQ(left.size(), 2u);
  // The killed run's lock records a temporary file beside an image.
  const std::string temp = ".zobrix-00112233445566ff.tmp";
  WriteFile(dir.File(temp), "half a commit");
  WriteFile(dir.File("game.gb"), "image");
  const std::string lock = NamesWith(work.path(), "run.").at(0);
  char real[PATH_MAX];
  ASSERT_NE(::realpath(dir.path().c_str(), real), nullptr);
  WriteFile(work.File(lock), std::string(real) + '\0' + temp + '\0');

  WorkFiles run(work.path(), SysCalls::Posix());
  run.HoldLock();
  EXPECT_EQ(ListDirectory(work.path()).size(), 1u) << "only the new run's lock";
  for (const std::string& name : left) EXPECT_FALSE(testing::PathExists(work.File(name))) << name;
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"game.gb"});
}

TEST(WorkFilesTest, RunThatEndsWithoutAWorkFileLeavesNothing) {
  TempDir work;
  {
    ProgramRun run(work.path());
    run.WriteWorkFile("x");
    // With its work file deleted, the run leaves nothing to clean up later, so its lock file has
    // to go when it ends.
    run.files.Delete(WorkFileName);
  }
  EXPECT_TRUE(ListDirectory(work.path()).empty());
}

// A run in another process that is killed: no destructor, no clean-up.
TEST(WorkFilesTest, WorkFileOfAKilledRunIsDeletedOnlyAfterItDied) {
  TempDir work;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    try {
      ProgramRun run(work.path());
      run.WriteWorkFile("child's image");
      // The byte is sent only after the work file exists, so the parent never cleans up too early
      // and passes by finding nothing.
      [[maybe_unused]] ssize_t ignored = write(ready[1], "r", 1);
      for (;;) pause();
    } catch (...) {
      _exit(1);
    }
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);

  ProgramRun cleaner(work.path());
  cleaner.files.DeleteAbandonedWorkFiles();
  // The cleaner has written no work file, so the one name counted is the child's, kept because its
  // process still holds the lock.
  EXPECT_EQ(NamesWith(work.path(), ".$$$").size(), 1u) << "a live run's file was deleted";

  kill(child, SIGKILL);
  int status = 0;
  // kill returns before the process has ended. Waiting for it makes sure that its descriptors are
  // closed, and the lock with them, before the second clean-up looks.
  waitpid(child, &status, 0);
  cleaner.files.DeleteAbandonedWorkFiles();
  EXPECT_TRUE(NamesWith(work.path(), ".$$$").empty());
  EXPECT_TRUE(ListDirectory(work.path()).empty());
}

// An ended run is known by its lock alone: a file under a work file's name
// that no lock names (its lock gone, or the bare name, which no run makes)
// is nobody's work file, and no clean-up deletes it.
TEST(WorkFilesTest, CleanUpLeavesAWorkFileNameThatNoLockNames) {
  TempDir work;
  LeaveKilledRuns(work.path(), {"left over"});
  for (const std::string& name : NamesWith(work.path(), ".lock")) {
    ASSERT_EQ(unlink(work.File(name).c_str()), 0);
  }
  const std::vector<std::string> unnamed = ListDirectory(work.path());
  ASSERT_EQ(unnamed.size(), 1u);
  const std::string bare = work.File(WorkFileName.substr(3));
  WriteFile(bare, "not made by a run");
  ASSERT_EQ(chmod(bare.c_str(), 0444), 0);
  {
    ProgramRun run(work.path());
    run.files.GetAttributes(WorkFileName);  // the exit clean-up's probe
    run.WriteWorkFile("own");
    run.files.DeleteAbandonedWorkFiles();
  }
  EXPECT_EQ(ReadFile(work.File(unnamed[0])), "left over");
  EXPECT_EQ(ReadFile(bare), "not made by a run");
  EXPECT_EQ(ListDirectory(work.path()).size(), 2u);
}

// A file system that knows no locks (network and some FUSE file systems)
// refuses every flock: a writing command goes on without a lock there, as
// it does for its input, and leaves nothing in the work drive.
TEST(WorkFilesTest, WorkDriveWithoutLocksLetsEveryCommandWriteAndLeavesNothing) {
  const std::vector<testing::RewriteCase> all = testing::RewriteCasesWithVariants();
  for (const int error : {ENOLCK, EINVAL, EOPNOTSUPP}) {
    for (const bool named : {false, true}) {
      for (const char* name : {"add", "rename", "checksum_output", "ips_patch"}) {
        const testing::RewriteCase c = testing::RewriteCaseNamed(all, name);
        const std::string where =
            std::string(name) + " " + std::strerror(error) + (named ? " named" : " unnamed");
        TempDir work, dir;
        c.Prepare(dir.path());
        const std::vector<std::string> names = ListDirectory(dir.path());
        testing::FailingSysCalls sys;
        for (int nth = 1; nth <= 64; ++nth)
          sys.FailNth(testing::FailingSysCalls::Call::Flock, nth, error);
        if (named) sys.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
        {
          testing::SharedDriveMachine m(c.ArgumentsIn(dir.path()), work.path(), sys);
          m.PushKeys(c.keys);
          EXPECT_EQ(RunZobrix(m), 0) << where << ": " << m.Report();
        }
        EXPECT_GT(sys.Triggered(), 0) << where;
        EXPECT_TRUE(testing::SameBytes(ReadFile(dir.File(c.destination)), c.expected)) << where;
        EXPECT_EQ(ListDirectory(dir.path()), names) << where;
        EXPECT_TRUE(ListDirectory(work.path()).empty()) << where;
      }
    }
  }
}

}  // namespace
}  // namespace zobrix::posix

namespace zobrix::posix {
namespace {

using testing::ListDirectory;
using testing::PathExists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A file the user names on drive C: is the user's file: no later run's
// clean-up deletes it, and it keeps the name it was given.
TEST(WorkFilesCleanUpTest, FileNamedOnDriveCSurvivesEveryLaterRun) {
  TempDir work, dir;
  tools::RomRecipe recipe;
  std::string image = tools::BuildRom(recipe);
  // XOR with 0x5A always changes the byte. It is part of the header's global checksum, which
  // leaves its own two bytes out of the sum, so the stored value no longer matches and `c` has
  // something to repair.
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x5A);
  WriteFile(dir.File("g.gb"), image);
  {
    // Drive C: leads to the work directory, so the user's output lies among the runs' own files,
    // and only its name tells it apart.
    testing::SharedDriveMachine m({"c", dir.File("g.gb"), "C:\\FIXED.GB"}, work.path());
    ASSERT_EQ(RunZobrix(m), 0) << m.Report();
  }
  ASSERT_EQ(ListDirectory(work.path()), std::vector<std::string>{"FIXED.GB"});
  const std::string fixed = ReadFile(work.File("FIXED.GB"));
  // Each round is a complete later run on the same work directory, with every chance to clean up
  // what it takes for a leftover.
  for (int run = 0; run < 3; ++run) {
    testing::SharedDriveMachine m({"i", "C:\\FIXED.GB"}, work.path());
    EXPECT_EQ(RunZobrix(m), 0) << m.Report();
    EXPECT_NE(m.page().CharAt(1, 1), 0) << "no information form";
  }
  EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{"FIXED.GB"});
  EXPECT_EQ(ReadFile(work.File("FIXED.GB")), fixed);
}

// Names that look like a run's files but are not exactly one of their
// patterns stay; an ended run's work file and lock go.
TEST(WorkFilesCleanUpTest, DeletesOnlyNamesOfTheWorkFileAndLockPatterns) {
  TempDir work;
  const std::string token = "0123456789abcdef";
  // Each name misses a pattern by one thing: another stem or extension, something before or after
  // it, upper-case digits, or 15 digits instead of 16. A loose match on any of these would delete
  // a user's file.
  const std::vector<std::string> kept = {
      "GAME." + token + ".GB",
      "run." + token + ".txt",
      "x.run." + token + ".lock",
      "ZOBRIX\xFF\xFF." + token + ".$$$.bak",
      "ZOBRIX\xFF\xFF.0123456789ABCDEF.$$$",
      "run.0123456789abcde.lock",
      "FIXED.GB",
  };
  for (const std::string& name : kept) WriteFile(work.File(name), "user's");
  WriteFile(work.File("ZOBRIX\xFF\xFF." + token + ".$$$"), "left by an ended run");
  // An empty lock holds no record, so this case is about names in the work directory alone.
  WriteFile(work.File("run." + token + ".lock"), "");
  WorkFiles cleaner(work.path(), SysCalls::Posix());
  cleaner.DeleteAbandoned();
  std::vector<std::string> expected = kept;
  // ListDirectory returns names in order, so the expected ones have to be sorted before the
  // comparison.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDirectory(work.path()), expected);
}

// A file under a lock's name that is no lock (an image copied there, a
// link, a folder) names no ended run: it stays, and so does the work file
// of its token.
TEST(WorkFilesCleanUpTest, KeepsANameOfTheLockPatternThatIsNoLock) {
  TempDir work, elsewhere;
  const std::string image = testing::PatternBytes(32768, 9);
  const std::string tokens[] = {"0123456789abcdef", "1123456789abcdef", "2123456789abcdef"};
  WriteFile(work.File("run." + tokens[0] + ".lock"), image);
  WriteFile(elsewhere.File("target"), "target");
  ASSERT_EQ(
      ::symlink(elsewhere.File("target").c_str(), work.File("run." + tokens[1] + ".lock").c_str()),
      0);
  ASSERT_EQ(::mkdir(work.File("run." + tokens[2] + ".lock").c_str(), 0700), 0);
  for (const std::string& token : tokens) {
    WriteFile(work.File("ZOBRIX\xFF\xFF." + token + ".$$$"), "user's " + token);
  }
  const std::vector<std::string> before = ListDirectory(work.path());
  WorkFiles cleaner(work.path(), SysCalls::Posix());
  cleaner.DeleteAbandoned();
  EXPECT_EQ(ListDirectory(work.path()), before);
  EXPECT_EQ(ReadFile(work.File("run." + tokens[0] + ".lock")), image);
  EXPECT_EQ(ReadFile(elsewhere.File("target")), "target");
  for (const std::string& token : tokens) {
    EXPECT_EQ(ReadFile(work.File("ZOBRIX\xFF\xFF." + token + ".$$$")), "user's " + token);
  }
}

// The record an ended run's lock holds is believed only for a regular
// file of the temporary files' own pattern in the recorded directory.
struct RecordCase {
  const char* name;
  // Sets up the files of one case in dir and returns the bytes for the lock. temp is the full path
  // of TempName in dir, which some cases leave unused.
  std::function<std::string(const TempDir& dir, const std::string& temp)> plant;  // the record
  bool removed;
  friend void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }
};

std::string Record(const std::string& directory, const std::string& name) {
  // The directory and the name each end in a zero byte, which no path can contain, so the two
  // split without doubt. The one-character strings are needed because appending a "\0" literal
  // would add nothing.
  return directory + std::string(1, '\0') + name + std::string(1, '\0');
}

const std::string TempName = ".zobrix-00112233445566ff.tmp";

std::vector<RecordCase> RecordCases() {
  return {
      {"RegularTemporaryFile",
       [](const TempDir& dir, const std::string& temp) {
         WriteFile(temp, "image");
         return Record(dir.path(), TempName);
       },
       true},
      {"NameWithoutThePattern",
       [](const TempDir& dir, const std::string&) {
         // The file exists and the record is well formed; only the name lacks the temporary files'
         // pattern, so the user's image has to stay.
         WriteFile(dir.File("game.gb"), "image");
         return Record(dir.path(), "game.gb");
       },
       false},
      {"NameWithADirectoryPart",
       [](const TempDir& dir, const std::string&) {
         ::mkdir(dir.File("sub").c_str(), 0700);
         // The last part of the name fits the pattern, but a slash would lead out of the recorded
         // directory into another one.
         WriteFile(dir.File("sub/" + TempName), "image");
         return Record(dir.path(), "sub/" + TempName);
       },
       false},
      {"SymbolicLink",
       [](const TempDir& dir, const std::string& temp) {
         WriteFile(dir.File("target"), "image");
         ::symlink(dir.File("target").c_str(), temp.c_str());
         return Record(dir.path(), TempName);
       },
       false},
      {"Directory",
       [](const TempDir& dir, const std::string& temp) {
         ::mkdir(temp.c_str(), 0700);
         return Record(dir.path(), TempName);
       },
       false},
      {"FolderIsALink",
       [](const TempDir& dir, const std::string& temp) {
         // A matching file really lies behind the link. A run records the real path of its
         // directory, so a folder that is a link cannot come from such a note.
         WriteFile(temp, "image");
         ::symlink(dir.path().c_str(), dir.File("link").c_str());
         return Record(dir.File("link"), TempName);
       },
       false},
      {"RelativeFolder",
       [](const TempDir&, const std::string& temp) {
         WriteFile(temp, "image");
         // A relative folder would mean whatever directory the cleaner happens to run in.
         return Record(".", TempName);
       },
       false},
      {"CutShort",
       [](const TempDir& dir, const std::string& temp) {
         WriteFile(temp, "image");
         std::string record = Record(dir.path(), TempName);
         // Drops the last zero byte, as in a record that was only partly written: the name can no
         // longer be known to be complete.
         record.pop_back();
         return record;
       },
       false},
      {"TrailingBytes",
       [](const TempDir& dir, const std::string& temp) {
         WriteFile(temp, "image");
         return Record(dir.path(), TempName) + "x";
       },
       false},
  };
}

class RecordedTemporaryFileTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordedTemporaryFileTest, IsRemovedOnlyWhenSurelyOurs) {
  TempDir work, dir;
  const std::string temp = dir.File(TempName);
  const std::string record = GetParam().plant(dir, temp);
  // Listed after planting, so the comparison below covers everything the case put there, not only
  // the temporary file.
  const std::vector<std::string> planted = ListDirectory(dir.path());
  // A plain file that no process holds locked, so the cleaner takes it for the lock of an ended
  // run and reads its record.
  WriteFile(work.File("run.0123456789abcdef.lock"), record);
  WorkFiles cleaner(work.path(), SysCalls::Posix());
  cleaner.DeleteAbandoned();
  struct stat st;
  if (GetParam().removed) {
    // lstat does not follow links, so even a dangling one would count as still present.
    EXPECT_NE(::lstat(temp.c_str(), &st), 0);
  }
  if (PathExists(dir.File("sub"))) {
    EXPECT_TRUE(PathExists(dir.File("sub/" + TempName)));
  }
  std::vector<std::string> expected = planted;
  if (GetParam().removed) std::erase(expected, TempName);
  EXPECT_EQ(ListDirectory(dir.path()), expected);
  if (PathExists(dir.File("target"))) {
    EXPECT_EQ(ReadFile(dir.File("target")), "image");
  }
  // The lock goes in every case: a record that is not believed protects what it names, not the
  // lock of the ended run.
  EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, RecordedTemporaryFileTest, ::testing::ValuesIn(RecordCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A live run's record is never acted on.
TEST(WorkFilesCleanUpTest, LiveRunsTemporaryFileIsLeftAlone) {
  TempDir work, dir;
  WorkFiles live(work.path(), SysCalls::Posix());
  WriteFile(dir.File(TempName), "in progress");
  // Noting a file takes the lock by itself, without a call to HoldLock, so the record is never
  // there without a sign that its run is alive.
  live.NoteTemporaryFile(dir.path(), TempName);
  WorkFiles cleaner(work.path(), SysCalls::Posix());
  cleaner.DeleteAbandoned();
  EXPECT_EQ(ReadFile(dir.File(TempName)), "in progress");
  live.ForgetTemporaryFile();
}

// The record names the directory by its real path, however the run
// reached it: through a link, or as its open descriptor's entry.
TEST(TemporaryFileRecordTest, NamesTheRealDirectoryOfALinkOrADescriptor) {
  TempDir dir;
  ::mkdir(dir.File("real").c_str(), 0700);
  ASSERT_EQ(::symlink(dir.File("real").c_str(), dir.File("link").c_str()), 0);
  char real[PATH_MAX];
  // The test's own directory may lie behind a link, so the expected path is resolved too instead
  // of being built from dir.
  ASSERT_NE(::realpath(dir.File("real").c_str(), real), nullptr);
  const int fd = ::open(dir.File("link").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // On Linux this entry leads to the open directory. Opening the link followed it, so both ways
  // must end at the same real path.
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
  EXPECT_EQ(EncodeTemporaryFileRecord(SysCalls::Posix(), by_descriptor, TempName),
            Record(real, TempName));
  EXPECT_EQ(EncodeTemporaryFileRecord(SysCalls::Posix(), dir.File("link"), TempName),
            Record(real, TempName));
  ::close(fd);
}

// The lock holds the latest note alone, and nothing once it is forgotten.
TEST(TemporaryFileRecordTest, LockHoldsOnlyTheLatestNote) {
  TempDir work, dir, other;
  WorkFiles run(work.path(), SysCalls::Posix());
  // A longer record first, so that any byte left of it would show.
  const std::string longer = dir.File("a-folder-with-a-much-longer-name");
  ::mkdir(longer.c_str(), 0700);
  run.NoteTemporaryFile(longer, TempName);
  run.NoteTemporaryFile(other.path(), TempName);
  const std::vector<std::string> files = ListDirectory(work.path());
  // Notes alone create no work file, so the single entry is the lock, and files[0] stays its name
  // for the rest of the test.
  ASSERT_EQ(files.size(), 1u);
  char real[PATH_MAX];
  ASSERT_NE(::realpath(other.path().c_str(), real), nullptr);
  EXPECT_EQ(ReadFile(work.File(files[0])), Record(real, TempName));
  run.ForgetTemporaryFile();
  // Forgetting empties the lock file but keeps it, since the run is still alive and may note
  // another file, as it does next.
  EXPECT_EQ(ReadFile(work.File(files[0])), "");
  run.NoteTemporaryFile(dir.path(), TempName);
  ASSERT_NE(::realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(ReadFile(work.File(files[0])), Record(real, TempName));
  run.ForgetTemporaryFile();
}

}  // namespace
}  // namespace zobrix::posix
