// Tests that a replacement changes its destination only whole, at commit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/file_system.h"
#include "support/failing_sys_calls.h"
#include "support/file_mode.h"
#include "support/temp_dir.h"

namespace zobrix::posix {
namespace {

using testing::FailingSysCalls;
using testing::FileMode;
using testing::ListDirectory;
using testing::ReadFile;
using testing::TempDir;

// A commit can be written only on a replacement: a plain file has none.
template <typename T>
concept Committable = requires(T& file) {
  file.Commit(std::optional<Attributes>{});
};
// The second assert alone would also hold if no type at all could satisfy the concept, for
// instance after a change to Commit's parameter. This one rules that out.
static_assert(Committable<ReplacementFile>);
static_assert(!Committable<File>);
using testing::WriteFile;

using Call = FailingSysCalls::Call;

// The mask belongs to the whole process, and umask() can only be read by setting it, so the
// constructor sets the new mask and keeps the old one in a single call. The destructor puts it
// back however the test ends.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ~ScopedUmask() { umask(previous_); }

 private:
  mode_t previous_;
};

const std::string OldContent = "the old image, which must survive every failure";

// Content of several blocks, so that a replacement makes several writes.
std::string NewContent() {
  // 3 * 4092 + 17 is 12293 bytes. The byte pattern repeats every 256 bytes, but 4092 is not a
  // multiple of 256: the first block starts with byte 0, the second with 4092 * 7 mod 256 = 228. A
  // block written twice or out of order therefore shows up in the comparison.
  std::string content;
  for (int i = 0; i < 3 * 4092 + 17; ++i) content.push_back(static_cast<char>(i * 7));
  return content;
}

// What a file holds, in a word, so that a failure never prints megabytes.
std::string DescribeContent(const std::string& path, const std::string& new_content) {
  if (!testing::PathExists(path)) return "missing";
  const std::string now = ReadFile(path);
  if (now == OldContent) return "old";
  if (now == new_content) return "new";
  return "other content of " + std::to_string(now.size()) + " bytes";
}

void WriteInBlocks(File& file, const std::string& content) {
  // For NewContent() the offsets are 0, 4092, 8184 and 12276, and substr cuts the last piece to
  // the 17 bytes that remain. Empty content makes no write at all.
  for (std::size_t at = 0; at < content.size(); at += 4092) {
    file.Write(content.substr(at, 4092));
  }
}

// If a write or the commit throws, the local replacement is destroyed uncommitted while the
// exception passes through, so callers that catch it can check the directory straight away.
void Replace(PosixFileSystem& files, const std::string& path, const std::string& content,
             const std::optional<Attributes>& attributes = std::nullopt) {
  ReplacementFile file = files.CreateReplacement(path);
  WriteInBlocks(file, content);
  file.Commit(attributes);
}

// The order of the members matters: drives_ needs the path of work_, files_ needs drives_, and
// destination_ needs dir_. They are destroyed in reverse, so the file layer is gone before the
// directories are. With work_ kept apart from dir_, a listing of dir_ shows only the destination
// and whatever a replacement leaves beside it.
class ReplacementFileTest : public ::testing::Test {
 protected:
  TempDir work_;
  TempDir dir_;
  DriveTable drives_{work_.path()};
  PosixFileSystem files_{drives_};
  std::string destination_ = dir_.File("rom.gb");
};

TEST_F(ReplacementFileTest, CommitPutsTheNewContentInPlace) {
  WriteFile(destination_, OldContent);
  Replace(files_, destination_, NewContent());
  EXPECT_EQ(DescribeContent(destination_, NewContent()), "new");
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"rom.gb"});
}

TEST_F(ReplacementFileTest, DestinationIsUntouchedUntilTheCommit) {
  WriteFile(destination_, OldContent);
  ReplacementFile file = files_.CreateReplacement(destination_);
  WriteInBlocks(file, NewContent());
  EXPECT_EQ(DescribeContent(destination_, NewContent()), "old");
  file.Commit(std::nullopt);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(DescribeContent(destination_, NewContent()), "new");
}

TEST_F(ReplacementFileTest, ReplacementThatIsNotCommittedIsDiscarded) {
  WriteFile(destination_, OldContent);
  {
    ReplacementFile dropped = files_.CreateReplacement(destination_);
    dropped.Write("never");
  }
  {
    ReplacementFile closed = files_.CreateReplacement(destination_);
    closed.Write("never");
    closed.Close();
  }
  {
    ReplacementFile moved_over = files_.CreateReplacement(destination_);
    moved_over.Write("never");
    // Assigning an empty replacement over an open one must discard the open one, just as the
    // destructor and Close() do in the blocks above.
    moved_over = ReplacementFile();
  }
  EXPECT_EQ(ReadFile(destination_), OldContent);
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"rom.gb"});
}

TEST_F(ReplacementFileTest, NewFileGetsTheUsualPermissions) {
  // A new file starts from 0666, and the mask 027 takes away group write and all access for
  // others: 0666 & ~027 = 0640.
  ScopedUmask mask(027);
  Replace(files_, destination_, "new");
  EXPECT_EQ(ReadFile(destination_), "new");
  EXPECT_EQ(FileMode(destination_), 0640u);
}

struct ModeCase {
  mode_t before;
  std::optional<Attributes> attributes;
  mode_t after;
};

TEST_F(ReplacementFileTest, CommitGivesTheAttributesOrKeepsThePermissions) {
  // Without attributes the old mode stays. With attributes whose second value is 0, the mode comes
  // from the old one, and ReadOnly clears its write bits: 0644 becomes 0444. A second value other
  // than 0 is taken as the mode itself, whatever the file had before: 0666 becomes 0751.
  const std::vector<ModeCase> cases = {
      {0640, std::nullopt, 0640},
      {0604, std::nullopt, 0604},
      {0755, std::nullopt, 0755},
      {0644, Attributes{attribute::ReadOnly | attribute::Archive, 0}, 0444},
      {0600, Attributes{attribute::Archive, 0}, 0600},
      {0644, Attributes{attribute::ReadOnly, 0440}, 0440},  // saved bits exactly
      {0666, Attributes{attribute::Archive, 0751}, 0751},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.before);
    // Some cases leave a file without write permission, such as 0444, which an ordinary user could
    // not open for writing in the next round. In the first round there is nothing to remove, and
    // the failure is ignored.
    unlink(destination_.c_str());
    WriteFile(destination_, OldContent);
    ASSERT_EQ(chmod(destination_.c_str(), c.before), 0);
    Replace(files_, destination_, "new", c.attributes);
    EXPECT_EQ(ReadFile(destination_), "new");
    EXPECT_EQ(FileMode(destination_), c.after);
  }
}

TEST_F(ReplacementFileTest, DestinationThatBecameReadOnlyIsNotReplaced) {
  WriteFile(destination_, OldContent);
  ReplacementFile file = files_.CreateReplacement(destination_);
  file.Write("new");
  // The mode changes after the replacement was made, so only a check at commit can notice it. A
  // rename would not refuse by itself, since it needs write permission on the directory and not on
  // the file it replaces.
  ASSERT_EQ(chmod(destination_.c_str(), 0444), 0);
  try {
    file.Commit(std::nullopt);
    FAIL() << "committed over a read-only file";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::AccessDenied);
  }
  EXPECT_EQ(ReadFile(destination_), OldContent);
  // The replacement object is still alive here, so a temporary name must be gone by the time
  // Commit throws, not only once the destructor runs.
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"rom.gb"});
}

TEST_F(ReplacementFileTest, SymbolicLinkDestinationReplacesTheFileItPointsTo) {
  TempDir elsewhere;
  const std::string target = elsewhere.File("real.gb");
  WriteFile(target, OldContent);
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);
  ASSERT_EQ(symlink(target.c_str(), destination_.c_str()), 0);
  Replace(files_, destination_, NewContent());
  struct stat st;
  // lstat looks at the link itself, where stat would follow it. A rename onto the link's own path
  // would have left a plain file here.
  ASSERT_EQ(lstat(destination_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(DescribeContent(target, NewContent()), "new");
  EXPECT_EQ(FileMode(target), 0604u);
  EXPECT_EQ(ListDirectory(elsewhere.path()), std::vector<std::string>{"real.gb"});
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"rom.gb"});
}

TEST_F(ReplacementFileTest, RelativeLinkIsResolvedFromItsOwnDirectory) {
  ASSERT_EQ(mkdir(dir_.File("roms").c_str(), 0755), 0);
  WriteFile(dir_.File("roms/real.gb"), OldContent);
  ASSERT_EQ(symlink("roms/real.gb", destination_.c_str()), 0);
  // The link's text is relative to dir_, and work_ has no roms/real.gb, so resolving it from the
  // current directory would miss the target.
  testing::ScopedChdir chdir(work_.path());  // elsewhere
  Replace(files_, destination_, "new");
  EXPECT_EQ(ReadFile(dir_.File("roms/real.gb")), "new");
}

TEST_F(ReplacementFileTest, RelativeDestinationInTheCurrentDirectory) {
  WriteFile(destination_, OldContent);
  testing::ScopedChdir chdir(dir_.path());
  Replace(files_, "rom.gb", "new");
  EXPECT_EQ(ReadFile(destination_), "new");
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"rom.gb"});
}

TEST_F(ReplacementFileTest, ReadOnlyDirectoryWorksOrFailsCleanly) {
  WriteFile(destination_, OldContent);
  // Root is not bound by these permission bits and may succeed where an ordinary user is refused.
  // Both outcomes pass, but success must go with the new content and refusal with the old.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  try {
    Replace(files_, destination_, NewContent());
    EXPECT_EQ(DescribeContent(destination_, NewContent()), "new");
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::AccessDenied);
    EXPECT_EQ(DescribeContent(destination_, NewContent()), "old");
  }
  chmod(dir_.path().c_str(), 0755);
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"rom.gb"});
}

// ---- Faults ----

struct FaultKind {
  Call call;
  int error_number;
  const char* name;
};

const std::vector<FaultKind> FaultKinds = {
    {Call::Write, ENOSPC, "write ENOSPC"},   {Call::Write, EIO, "write EIO"},
    {Call::Fsync, EIO, "fsync EIO"},         {Call::Rename, EXDEV, "rename EXDEV"},
    {Call::Rename, EACCES, "rename EACCES"}, {Call::LinkAt, EMLINK, "linkat EMLINK"},
    {Call::LinkAt, ENOENT, "linkat ENOENT"}, {Call::Open, EMFILE, "open EMFILE"},
};

struct Layout {
  bool existing;         // the destination exists before
  bool without_tmpfile;  // the file system knows no O_TMPFILE
  const char* name;
};

const std::vector<Layout> Layouts = {
    {true, false, "existing destination"},
    {false, false, "new destination"},
    {true, true, "existing destination, no O_TMPFILE"},
    {false, true, "new destination, no O_TMPFILE"},
};

// Failing every single call of each kind in turn: the destination is
// either as it was or completely new, and as it was whenever the failure
// came before the rename; no temporary file is ever left.
TEST(ReplacementFaultTest, NoFailureLeavesAHalfWrittenDestinationOrATemporaryFile) {
  const std::string content = NewContent();
  for (const Layout& layout : Layouts) {
    for (const FaultKind& kind : FaultKinds) {
      // The loop has no bound of its own: it ends with the first run in which the fault never
      // fires. If a run makes four writes, rounds 1 to 4 each fail one of them and round 5 is the
      // clean run. Each round has fresh directories and a fresh call counter.
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(layout.name) + ", " + kind.name + " #" + std::to_string(nth));
        TempDir work, dir;
        const std::string destination = dir.File("rom.gb");
        if (layout.existing) WriteFile(destination, OldContent);
        FailingSysCalls sys;
        if (layout.without_tmpfile) sys.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
        DriveTable drives(work.path());
        PosixFileSystem files(drives, sys);
        const int before = sys.Count(kind.call);
        sys.FailNth(kind.call, nth, kind.error_number);

        bool failed = false;
        try {
          Replace(files, destination, content);
        } catch (const IoError& error) {
          failed = true;
          EXPECT_NE(error.host_reason(), "");
          EXPECT_EQ(error.path(), destination);
        }
        const int calls = sys.Count(kind.call) - before;
        const std::string now = DescribeContent(destination, content);
        if (sys.Triggered() == 0) {
          // Past the last call of this kind: the clean run.
          EXPECT_FALSE(failed);
          EXPECT_EQ(now, "new");
          // Shows that the fault stayed silent because the calls ran out before the nth one.
          EXPECT_LT(calls, nth);
          break;
        }
        // Only the flush of the directory comes after the rename.
        const bool after_rename = kind.call == Call::Fsync && nth == 2;
        if (!failed) {
          EXPECT_EQ(now, "new");  // a failure with a way round it
        } else {
          // For a new destination, a failure of the first fsync must leave "missing". A failure of
          // the second is still reported as an error, but the rename has been done, so "new" is
          // expected.
          EXPECT_EQ(now, after_rename ? "new" : layout.existing ? "old" : "missing");
        }
        const std::vector<std::string> left = ListDirectory(dir.path());
        EXPECT_EQ(left, (now == "missing" ? std::vector<std::string>{}
                                          : std::vector<std::string>{"rom.gb"}));
        ASSERT_LT(nth, 100) << "no end of calls";
      }
    }
  }
}

TEST(ReplacementFaultTest, WithoutTmpfileTheTemporaryFileIsHiddenAndRemoved) {
  TempDir work, dir;
  const std::string destination = dir.File("rom.gb");
  WriteFile(destination, OldContent);
  FailingSysCalls sys;
  sys.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
  DriveTable drives(work.path());
  PosixFileSystem files(drives, sys);
  ReplacementFile file = files.CreateReplacement(destination);
  file.Write("new");
  const std::vector<std::string> during = ListDirectory(dir.path());
  ASSERT_EQ(during.size(), 2u);
  // The dot sorts before the "r" of rom.gb, so the temporary file is the first of the two names.
  // Until the commit it is open to its owner only.
  EXPECT_EQ(during[0][0], '.');
  EXPECT_EQ(FileMode(dir.File(during[0])), 0600u);
  file.Commit(std::nullopt);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"rom.gb"});
  EXPECT_EQ(ReadFile(destination), "new");
}

TEST(ReplacementFaultTest, KilledRunLeavesTheDestinationAndNoTemporaryFile) {
  TempDir work, dir;
  const std::string destination = dir.File("rom.gb");
  WriteFile(destination, OldContent);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    try {
      DriveTable drives(work.path());
      PosixFileSystem files(drives);
      ReplacementFile file = files.CreateReplacement(destination);
      WriteInBlocks(file, NewContent());
      [[maybe_unused]] ssize_t ignored = write(ready[1], "r", 1);
      for (;;) pause();
    } catch (...) {
      // _exit ends the child without running destructors. Otherwise its copies of work and dir
      // would remove the directories the parent is still using.
      _exit(1);
    }
  }
  // Without this close the parent would hold a write end itself, and the read below would block
  // forever if the child failed. Now a child that exits early makes read return 0 and the
  // assertion fails.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  const std::vector<std::string> during = ListDirectory(dir.path());
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // One name means that the open replacement has no name in the directory, so the kernel frees it
  // when the process dies. The skip comes after kill and waitpid so that no child is left behind.
  if (during.size() != 1) GTEST_SKIP() << "this file system knows no O_TMPFILE";
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"rom.gb"});
  EXPECT_EQ(ReadFile(destination), OldContent);
}

}  // namespace
}  // namespace zobrix::posix
