// Tests of the per-run work files and the clean-up of ended runs' files.
#include "platform/work_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

using testing::ListDirectory;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The tests reach work files through the DOS-side file system, where all runs use this one name,
// and check what appears in the shared host directory. Two ProgramRun objects alive on one
// directory act as runs at the same time, and one that has left its scope acts as an ended run.
// Clean-up is called from one run to show which files of the others go and which stay. One test
// forks a real process instead, so that a run can die without its destructors.
const std::string WorkFileName("C:\\ZOBRIX\xFF\xFF.$$$", 15);

// One run: its drive table and file system on a shared work directory.
struct ProgramRun {
  explicit ProgramRun(const std::string& work_directory) : drives(work_directory), files(drives) {}
  // Must stay declared before files: members are constructed in this order, and files is
  // constructed from drives.
  DriveTable drives;
  FileSystem files;

  void WriteWorkFile(const std::string& content) {
    File file = files.Create(WorkFileName);
    file.Write(content);
    file.Close();
  }
  std::string ReadWorkFile() {
    File file = files.OpenRead(WorkFileName);
    // Sized from the open file before reading, since Read fills existing storage and does not grow
    // the string.
    std::string content(file.Size(), '\0');
    file.Read(content.data(), static_cast<std::uint32_t>(content.size()));
    return content;
  }
};

// Matches the part anywhere in a name. The lock files' names do not hold ".$$$", so that part
// counts work files alone.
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
  const std::string a = first.HostPathOfWorkFile();
  const std::string b = second.HostPathOfWorkFile();
  EXPECT_NE(a, b);
  EXPECT_EQ(a, first.HostPathOfWorkFile());  // stable for the run
  // Both ends of the host name are fixed, so what tells the runs apart stands between stem and
  // extension. A result of 0 from rfind at position 0 means that the path starts with the prefix.
  for (const std::string& path : {a, b}) {
    EXPECT_EQ(path.rfind(work.path() + "/ZOBRIX\xFF\xFF.", 0), 0u) << path;
    EXPECT_TRUE(path.ends_with(".$$$")) << path;
  }
}

TEST(WorkFilesTest, TwoRunsNeverTouchEachOthersWorkFile) {
  TempDir work;
  ProgramRun first(work.path());
  ProgramRun second(work.path());
  // Both runs write under the same DOS name before either reads, so a shared host file would show
  // the second image to the first run.
  first.WriteWorkFile("first run's image");
  second.WriteWorkFile("second run's image");
  EXPECT_EQ(first.ReadWorkFile(), "first run's image");
  EXPECT_EQ(second.ReadWorkFile(), "second run's image");

  // One run's clean-up and deletion leave the other's file alone.
  first.files.DeleteAbandonedWorkFiles();
  second.files.DeleteAbandonedWorkFiles();
  first.files.Delete(WorkFileName);
  // The name now finds nothing for this run, although the other run's file still lies in the same
  // directory.
  EXPECT_FALSE(first.files.GetAttributes(WorkFileName));
  EXPECT_EQ(second.ReadWorkFile(), "second run's image");
  first.WriteWorkFile("again");
  EXPECT_EQ(second.ReadWorkFile(), "second run's image");
}

TEST(WorkFilesTest, WorkFileIsPrivateAndBehindItsDosName) {
  TempDir work;
  ProgramRun run(work.path());
  run.WriteWorkFile("image");
  const std::vector<std::string> work_files = NamesWith(work.path(), ".$$$");
  ASSERT_EQ(work_files.size(), 1u);
  // Only the owner may read or write the file, even in a directory that others can use.
  EXPECT_EQ(testing::FileMode(work.File(work_files[0])), 0600u);
  // The directory search reports the name the program knows.
  const std::vector<DirEntry> found = run.files.FindFiles(WorkFileName, attribute::AnyEntry);
  ASSERT_EQ(found.size(), 1u);
  // Dropping the three characters "C:\" from the 15 leaves the 12 of the bare DOS name, without
  // the part that belongs to the run.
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
  // The link takes over the exact host name this run already uses, so the next Create is bound to
  // meet it.
  ASSERT_EQ(unlink(host.c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), host.c_str()), 0);

  run.WriteWorkFile("second");
  EXPECT_EQ(ReadFile(victim), "precious");
  struct stat st;
  // lstat looks at the name itself. stat would follow a link left in place and report the victim,
  // which is a regular file too.
  ASSERT_EQ(lstat(host.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(run.ReadWorkFile(), "second");
}

TEST(WorkFilesTest, ReadOnlyWorkFileIsClearedAndCreatedAgain) {
  TempDir work;
  ProgramRun run(work.path());
  run.WriteWorkFile("old");
  ASSERT_TRUE(run.files.SetAttributes(WorkFileName, Attributes{attribute::ReadOnly, 0}));
  EXPECT_THROW(run.files.Create(WorkFileName), IoError);
  // Create refuses a read-only work file, so the attribute has to be cleared before the name can
  // be written again.
  ASSERT_TRUE(run.files.SetAttributes(WorkFileName, Attributes{}));
  run.WriteWorkFile("new");
  EXPECT_EQ(run.ReadWorkFile(), "new");
}

TEST(WorkFilesTest, CleanUpDeletesWorkFilesOfEndedRunsOnly) {
  TempDir work;
  WriteFile(work.File("notes.txt"), "not ours");
  {
    // Leaving the scope ends the run but keeps its work file, which is what the clean-up later has
    // to find.
    ProgramRun ended(work.path());
    ended.WriteWorkFile("left over");
  }
  {
    ProgramRun ended_read_only(work.path());
    ended_read_only.WriteWorkFile("left over, read-only");
    ASSERT_TRUE(
        ended_read_only.files.SetAttributes(WorkFileName, Attributes{attribute::ReadOnly, 0}));
  }
  // Shows that both files outlived their runs; otherwise the count after the clean-up would not
  // prove a deletion.
  ASSERT_EQ(NamesWith(work.path(), ".$$$").size(), 2u);

  ProgramRun live(work.path());
  live.WriteWorkFile("live");
  ProgramRun cleaner(work.path());
  cleaner.WriteWorkFile("cleaner's own");
  cleaner.files.DeleteAbandonedWorkFiles();

  // Four work files lay here before the clean-up: two of ended runs, one of live and one of
  // cleaner. The two that remain belong to runs still alive.
  EXPECT_EQ(NamesWith(work.path(), ".$$$").size(), 2u);
  EXPECT_EQ(live.ReadWorkFile(), "live");
  EXPECT_EQ(cleaner.ReadWorkFile(), "cleaner's own");
  EXPECT_EQ(ReadFile(work.File("notes.txt")), "not ours");
  // The ended runs' lock files went with their work files.
  EXPECT_EQ(ListDirectory(work.path()).size(), 5u);  // 2 work files, 2 locks, notes
}

TEST(WorkFilesTest, RunThatEndsWithoutAWorkFileLeavesNothing) {
  TempDir work;
  {
    ProgramRun run(work.path());
    run.WriteWorkFile("x");
    // With its work file deleted first, the run must leave no lock file either once the scope
    // ends.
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
    // The child needs only the write end, over which it reports that it is ready.
    close(ready[0]);
    try {
      ProgramRun run(work.path());
      run.WriteWorkFile("child's image");
      // Sent after the work file is written, so the parent cannot clean up before there is a file
      // to spare.
      [[maybe_unused]] ssize_t ignored = write(ready[1], "r", 1);
      // pause returns after a handled signal, so the loop keeps the run alive until SIGKILL.
      for (;;) pause();
    } catch (...) {
      // Ends the child at once: the exception must not unwind into the copy of the test runner
      // that fork made.
      _exit(1);
    }
  }
  // Without this the parent would hold a write end itself, and its read would block for good if
  // the child failed. Now the read returns 0 and the assertion reports it.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);

  ProgramRun cleaner(work.path());
  cleaner.files.DeleteAbandonedWorkFiles();
  // The cleaner has written no work file, so the one counted is the child's.
  EXPECT_EQ(NamesWith(work.path(), ".$$$").size(), 1u) << "a live run's file was deleted";

  kill(child, SIGKILL);
  int status = 0;
  // Waits until the child is really gone and the kernel has closed its descriptors; straight after
  // kill it could still count as alive.
  waitpid(child, &status, 0);
  cleaner.files.DeleteAbandonedWorkFiles();
  EXPECT_TRUE(NamesWith(work.path(), ".$$$").empty());
  EXPECT_TRUE(ListDirectory(work.path()).empty());
}

TEST(WorkFilesTest, CleanUpTakesOverAWorkFileWhoseLockFileIsGone) {
  TempDir work;
  {
    ProgramRun ended(work.path());
    ended.WriteWorkFile("left over");
  }
  // Removes what could tell whether the run still lives, leaving its work file alone in the
  // directory.
  for (const std::string& name : NamesWith(work.path(), ".lock")) {
    ASSERT_EQ(unlink(work.File(name).c_str()), 0);
  }
  ProgramRun cleaner(work.path());
  cleaner.files.DeleteAbandonedWorkFiles();
  // The cleaner is still alive here, so this also shows that a run without a work file has no lock
  // file lying about.
  EXPECT_TRUE(ListDirectory(work.path()).empty());
}

TEST(WorkFilesTest, CleanUpDeletesAWorkFileUnderTheBareName) {
  TempDir work;
  // The DOS name without its drive and without any part that belongs to a run.
  const std::string bare = work.File(WorkFileName.substr(3));
  WriteFile(bare, "left by a run without a name of its own");
  // Without write permission the file is read-only, and the clean-up has to delete it all the
  // same.
  ASSERT_EQ(chmod(bare.c_str(), 0444), 0);
  ProgramRun run(work.path());
  run.files.GetAttributes(WorkFileName);  // the exit clean-up's probe
  run.files.DeleteAbandonedWorkFiles();
  EXPECT_FALSE(testing::PathExists(bare));
}

}  // namespace
}  // namespace zobrix
