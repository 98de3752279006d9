// Tests of the commit's last window: once the destination has been checked
// the next call is the one that puts the new file in its place, so that a
// change another process makes at any earlier call of the commit is found
// and kept. A seam notes every call of a run and changes the destination
// just before a chosen one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/files/file.h"
#include "rewrite/rewrite_fixture.h"
#include "support/failing_sys_calls.h"
#include "support/rewrite_cases.h"

namespace zobrix::testing {
namespace {

// Notes each call the file layer makes (its kind and the names it is given)
// and runs a change just before the nth.
class CallOrderSysCalls : public FailingSysCalls {
 public:
  // Counts calls of all kinds together, from 1 at the start of the run. With nth 3 the change runs
  // after the second call has returned and before the third is passed on.
  void ChangeBefore(std::size_t nth, std::function<void()> change) {
    change_at_ = nth;
    change_ = std::move(change);
  }
  const std::vector<std::string>& calls() const { return calls_; }

  // Like the other overrides, this notes the call before forwarding it. An open that the base
  // class is set to fail is therefore still in the list, and a planned change is done before the
  // real call can see the file.
  int Open(const char* path, int flags, mode_t mode) override {
    Note("open " + std::string(path));
    return FailingSysCalls::Open(path, flags, mode);
  }
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    Note("openat " + std::string(path));
    return FailingSysCalls::OpenAt(dir_fd, path, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, size_t count) override {
    Note("read");
    return FailingSysCalls::Read(fd, buffer, count);
  }
  ssize_t Write(int fd, const void* data, size_t count) override {
    Note("write");
    return FailingSysCalls::Write(fd, data, count);
  }
  ssize_t PRead(int fd, void* buffer, size_t count, off_t offset) override {
    Note("pread");
    return FailingSysCalls::PRead(fd, buffer, count, offset);
  }
  ssize_t PWrite(int fd, const void* data, size_t count, off_t offset) override {
    Note("pwrite");
    return FailingSysCalls::PWrite(fd, data, count, offset);
  }
  int Ftruncate(int fd, off_t length) override {
    Note("ftruncate");
    return FailingSysCalls::Ftruncate(fd, length);
  }
  int Fsync(int fd) override {
    Note("fsync");
    return FailingSysCalls::Fsync(fd);
  }
  // Both names are noted with a space before each, so that PutsInPlace can tell the target, which
  // comes last, from the source.
  int RenameAt(int from_dir_fd, const char* from, int to_dir_fd, const char* to) override {
    Note("renameat " + std::string(from) + " " + to);
    return FailingSysCalls::RenameAt(from_dir_fd, from, to_dir_fd, to);
  }
  int LinkAt(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
             int flags) override {
    Note("linkat " + std::string(old_path) + " " + new_path);
    return FailingSysCalls::LinkAt(old_dir_fd, old_path, new_dir_fd, new_path, flags);
  }
  ssize_t Readlink(const char* path, char* buffer, size_t size) override {
    Note("readlink " + std::string(path));
    return FailingSysCalls::Readlink(path, buffer, size);
  }
  char* RealPath(const char* path, char* resolved) override {
    Note("realpath " + std::string(path));
    return FailingSysCalls::RealPath(path, resolved);
  }
  // A descriptor carries no name, so this entry cannot say which file was looked at; FindCommit
  // accepts only an fstatat by name as the check.
  int Fstat(int fd, struct stat* st) override {
    Note("fstat");
    return FailingSysCalls::Fstat(fd, st);
  }
  int FstatAt(int dir_fd, const char* path, struct stat* st, int flags) override {
    Note("fstatat " + std::string(path));
    return FailingSysCalls::FstatAt(dir_fd, path, st, flags);
  }
  int Fchmod(int fd, mode_t mode) override {
    Note("fchmod");
    return FailingSysCalls::Fchmod(fd, mode);
  }
  int Fchown(int fd, uid_t owner, gid_t group) override {
    Note("fchown");
    return FailingSysCalls::Fchown(fd, owner, group);
  }
  int Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) override {
    Note("fsetxattr");
    return FailingSysCalls::Fsetxattr(fd, name, value, size, flags);
  }

 private:
  // The call is added first, so the list's size is this call's own 1-based number. The list only
  // grows, so the size equals change_at_ at most once and the change cannot run twice.
  void Note(std::string call) {
    calls_.push_back(std::move(call));
    if (calls_.size() == change_at_ && change_) change_();
  }

  std::vector<std::string> calls_;
  // 0 plans nothing: the size compared with it is at least 1.
  std::size_t change_at_ = 0;
  std::function<void()> change_;
};

// The space before the name makes the whole last name match: for out.gb, "renameat tmp out.gb"
// counts, but "renameat tmp xout.gb" and "renameat out.gb tmp" do not.
bool PutsInPlace(const std::string& call, const std::string& destination) {
  return (call.starts_with("renameat ") || call.starts_with("linkat ")) &&
         call.ends_with(" " + destination);
}

// Where the commit happens in a run's calls: the flush of the new content,
// the last look at the destination before it is put in place, and that
// rename or link itself (1-based, as ChangeBefore counts).
struct CommitCalls {
  // In all three fields 0 means that no such call was found.
  std::size_t flush = 0;
  std::size_t check = 0;
  std::size_t put_in_place = 0;
};

// Flush and check are overwritten by each later match until the loop stops at the first call that
// puts the file in place, so they hold the last ones before it. The calls fsync, fstatat out.gb,
// fsync, fstatat out.gb, linkat tmp out.gb give 3, 4 and 5.
CommitCalls FindCommit(const std::vector<std::string>& calls, const std::string& destination) {
  CommitCalls found;
  for (std::size_t i = 0; i < calls.size() && found.put_in_place == 0; ++i) {
    if (calls[i] == "fsync") found.flush = i + 1;
    if (calls[i] == "fstatat " + destination) found.check = i + 1;
    if (PutsInPlace(calls[i], destination)) found.put_in_place = i + 1;
  }
  return found;
}

// Looks at one row at a time, so a text that wraps onto a second row is not found.
bool PageHolds(const TestMachine& m, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (m.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Rewrites in place, over an output that exists, and to a new output.
std::vector<RewriteCase> WindowCases() {
  const std::vector<RewriteCase> all = RewriteCasesWithVariants();
  std::vector<RewriteCase> cases;
  for (const char* name : {"add", "rename", "checksum_output", "ips_patch_output"}) {
    cases.push_back(RewriteCaseNamed(all, name));
  }
  RewriteCase new_output = RewriteCaseNamed(all, "checksum_output");
  new_output.name = "checksum_new_output";
  std::erase_if(new_output.files, [](const CaseFile& file) { return file.name == "out.gb"; });
  cases.push_back(new_output);
  return cases;
}

// Another process's change: a file that exists loses all but its first
// 4000 bytes, an absent one is created.
std::string ChangeBehindTheRun(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    WriteFile(path, "theirs");
    return "theirs";
  }
  // Read before the truncation, as the content the run must leave alone. The file has to hold at
  // least 4000 bytes: truncate would lengthen a shorter one with zeros, and the returned text
  // would not match it.
  const std::string kept = ReadFile(path).substr(0, 4000);
  EXPECT_EQ(::truncate(path.c_str(), 4000), 0);
  return kept;
}

struct RunSeen {
  int code = -1;
  bool success_shown = false;
  std::vector<std::string> calls;
};

// With change_at 0 the run is undisturbed and left is not touched, so it may be null; otherwise it
// must point to a string, which is set only when the run reaches that call.
RunSeen RunCase(const RewriteCase& c, const TempDir& dir, bool named, std::size_t change_at,
                std::string* left) {
  CallOrderSysCalls sys;
  // Opens with O_TMPFILE fail as on a file system without unnamed temporary files, so the run has
  // to commit by way of a named one.
  if (named) sys.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
  if (change_at != 0) {
    sys.ChangeBefore(change_at, [&] { *left = ChangeBehindTheRun(dir.File(c.destination)); });
  }
  TestMachine m(c.ArgumentsIn(dir.path()), sys);
  m.PushKeys(c.keys);
  RunSeen run;
  run.code = RunZobrix(m);
  run.success_shown = PageHolds(m, SuccessText(c));
  run.calls = sys.calls();
  return run;
}

// Both numbers are 1-based, so from is already the index of the call after the check, and to - 1
// that of the commit, which is left out. A check at 5 and a commit at 8 list calls 6 and 7.
std::string CallsBetween(const std::vector<std::string>& calls, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to - 1 && i < calls.size(); ++i) text += "\n  " + calls[i];
  return text;
}

TEST(CommitWindowTest, NothingButTheRenameFollowsTheCheckOfTheDestination) {
  for (const bool named : {false, true}) {
    for (const RewriteCase& c : WindowCases()) {
      const std::string where = c.name + (named ? " named" : " unnamed");
      TempDir dir;
      c.Prepare(dir.path());
      const RunSeen run = RunCase(c, dir, named, 0, nullptr);
      ASSERT_EQ(run.code, 0) << where;
      ASSERT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), c.expected)) << where;
      const CommitCalls commit = FindCommit(run.calls, c.destination);
      ASSERT_NE(commit.put_in_place, 0u) << where;
      // Equality also fails when no check was found, since check is then 0, unless the commit were
      // the very first call.
      EXPECT_EQ(commit.check + 1, commit.put_in_place)
          << where << ": between the check and the commit:"
          << CallsBetween(run.calls, commit.check, commit.put_in_place);
    }
  }
}

// An undisturbed run supplies the call numbers, and each is then tried in a run of its own. This
// relies on a run with the same files and arguments making the same calls up to the change.
TEST(CommitWindowTest, ChangeAtAnyCallOfTheCommitBeforeTheRenameIsKept) {
  for (const bool named : {false, true}) {
    for (const RewriteCase& c : WindowCases()) {
      TempDir first;
      c.Prepare(first.path());
      const RunSeen plain = RunCase(c, first, named, 0, nullptr);
      ASSERT_EQ(plain.code, 0) << c.name;
      const CommitCalls commit = FindCommit(plain.calls, c.destination);
      ASSERT_NE(commit.flush, 0u) << c.name;
      // Makes sure the loop below has at least one call to try; without it a missing window would
      // pass unnoticed.
      ASSERT_LT(commit.flush, commit.put_in_place) << c.name;
      // Starts at the flush and stops short of the commit: flush 5 and commit 8 try 5, 6 and 7. A
      // change just before the commit call itself comes after the check, which can no longer see
      // it.
      for (std::size_t at = commit.flush; at < commit.put_in_place; ++at) {
        const std::string where =
            c.name + (named ? " named" : " unnamed") + ", change before " + plain.calls[at - 1];
        // The change spoils the destination, so every attempt needs freshly prepared files.
        TempDir dir;
        c.Prepare(dir.path());
        std::string left;
        const RunSeen run = RunCase(c, dir, named, at, &left);
        EXPECT_EQ(run.code, 100) << where;
        EXPECT_FALSE(run.success_shown) << where;
        EXPECT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), left)) << where;
      }
    }
  }
}

}  // namespace
}  // namespace zobrix::testing
