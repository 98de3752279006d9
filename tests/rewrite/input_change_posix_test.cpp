// Tests that a rewriting command commits only the file it started from,
// through a seam of the POSIX system calls: another process swaps,
// truncates or rewrites the file at a chosen call of the run; a run waits
// for another run's lock; the work file is opened by name only when it is
// created; and a run cut short leaves a read-only destination read-only.
// The title editor on a file another run holds, and the rename of a
// read-only input: input_change_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>

#include "platform/files/file.h"
#include "rewrite/held_lock.h"
#include "rewrite/rewrite_fixture.h"
#include "support/failing_sys_calls.h"
#include "support/rewrite_cases.h"

namespace zobrix::testing {
namespace {

using Call = FailingSysCalls::Call;

// Noted among the opens where a commit links or renames its new file.
const std::string CommitMark = "<commit>";

// A seam that runs a change of the test's choosing just before the nth call
// of a kind (counted from the start of the run), and notes the path of
// every open and where each commit happens.
class ChangingSysCalls : public FailingSysCalls {
 public:
  void ChangeBefore(Call call, int nth, std::function<void(int fd)> change) {
    planned_[call] = Planned{nth, std::move(change)};
  }
  const std::vector<std::string>& opened() const { return opened_; }

  int Open(const char* path, int flags, mode_t mode) override {
    opened_.emplace_back(path);
    Before(Call::Open, -1);
    return FailingSysCalls::Open(path, flags, mode);
  }
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    opened_.emplace_back(path);
    Before(Call::Open, -1);
    return FailingSysCalls::OpenAt(dir_fd, path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t count) override {
    Before(Call::Write, fd);
    return FailingSysCalls::Write(fd, data, count);
  }
  int Fsync(int fd) override {
    Before(Call::Fsync, fd);
    return FailingSysCalls::Fsync(fd);
  }
  int RenameAt(int from_dir_fd, const char* from, int to_dir_fd, const char* to) override {
    opened_.emplace_back(CommitMark);
    return FailingSysCalls::RenameAt(from_dir_fd, from, to_dir_fd, to);
  }
  int LinkAt(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
             int flags) override {
    opened_.emplace_back(CommitMark);
    return FailingSysCalls::LinkAt(old_dir_fd, old_path, new_dir_fd, new_path, flags);
  }
  int Flock(int fd, int operation) override {
    Before(Call::Flock, fd);
    return FailingSysCalls::Flock(fd, operation);
  }

 private:
  struct Planned {
    int nth = 0;
    std::function<void(int)> change;
  };
  void Before(Call call, int fd) {
    const int count = ++seen_[call];
    const auto found = planned_.find(call);
    if (found != planned_.end() && found->second.nth == count) found->second.change(fd);
  }

  std::map<Call, Planned> planned_;
  std::map<Call, int> seen_;
  std::vector<std::string> opened_;
};

// A time long before any run, so that a rewrite in place always moves the
// modification time.
void Backdate(const std::string& path) {
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string Repaired(std::string image) {
  const std::uint16_t sum = tools::ComputeGlobalChecksum(image);
  image[0x14E] = static_cast<char>(sum >> 8);
  image[0x14F] = static_cast<char>(sum & 0xFF);
  return image;
}

std::string WrongChecksum(std::uint32_t seed) {
  std::string image = PlainRom(40000, seed);
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x33);
  return image;
}

// One record of three bytes at 0x0150.
const std::string Patch = std::string("PATCH") + std::string("\x00\x01\x50\x00\x03", 5) + "abcEOF";

std::string Patched(std::string image) {
  image.replace(0x150, 3, "abc");
  return image;
}

using Command = RewriteCase;

// The runs another process changes files under: every input and output as
// it is created.
std::vector<RewriteCase> Commands() {
  const std::vector<RewriteCase> all = RewriteCasesWithVariants();
  std::vector<RewriteCase> cases;
  for (const char* name : {"remove", "add", "rename", "checksum", "checksum_output", "ips_patch",
                           "ips_patch_output"}) {
    cases.push_back(RewriteCaseNamed(all, name));
  }
  return cases;
}

// The files, each with a modification time long past, so that a change
// shows in its stamp.
void Prepare(const RewriteCase& c, const TempDir& dir) {
  c.Prepare(dir.path());
  for (const CaseFile& file : c.files) Backdate(dir.File(file.name));
}

std::vector<std::string> ArgumentsIn(const RewriteCase& c, const TempDir& dir) {
  return c.ArgumentsIn(dir.path());
}

bool PageHolds(const TestMachine& m, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (m.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// What another process does to a file; returns the content it leaves.
struct Change {
  const char* name;
  std::function<std::string(const std::string& path)> apply;
};

const Change Changes[] = {
    {"swapped",
     [](const std::string& path) {
       const std::string other = PlainRom(32768, 77);
       WriteFile(path + ".other", other);
       ::rename((path + ".other").c_str(), path.c_str());
       return other;
     }},
    {"truncated_to_0",
     [](const std::string& path) {
       ::truncate(path.c_str(), 0);
       return std::string();
     }},
    {"truncated_to_4000",
     [](const std::string& path) {
       std::string content = ReadFile(path).substr(0, 4000);
       ::truncate(path.c_str(), 4000);
       return content;
     }},
    {"rewritten_in_place",
     [](const std::string& path) {
       std::string content = ReadFile(path);
       const std::string bytes = "CHANGED BY ANOTHER PROCESS";
       content.replace(0x1000, bytes.size(), bytes);
       const int fd = ::open(path.c_str(), O_WRONLY);
       [[maybe_unused]] ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), 0x1000);
       ::close(fd);
       return content;
     }},
};

// Where the change comes: the first write of pass 1 (after the first
// look), and the flush of the new content just before the commit's check.
struct ChangePoint {
  const char* name;
  Call call;
};
const ChangePoint ChangePoints[] = {{"in_pass_1", Call::Write}, {"at_the_commit", Call::Fsync}};

TEST(RewriteInputChangeTest, DestinationChangedDuringTheRunIsLeftAsTheOtherProcessLeftIt) {
  for (const Command& c : Commands()) {
    for (const ChangePoint& point : ChangePoints) {
      for (const Change& change : Changes) {
        const std::string where = std::string(c.name) + " " + change.name + " " + point.name;
        TempDir dir;
        Prepare(c, dir);
        const std::vector<std::string> names = ListDirectory(dir.path());
        std::string left;
        ChangingSysCalls sys;
        sys.ChangeBefore(point.call, 1, [&](int) { left = change.apply(dir.File(c.destination)); });
        TestMachine m(ArgumentsIn(c, dir), sys);
        m.PushKeys(c.keys);
        EXPECT_EQ(RunZobrix(m), 100) << where;
        EXPECT_NE(m.RuntimeErrorReport().find(FileChangedReason), std::string::npos)
            << where << ": " << m.RuntimeErrorReport();
        EXPECT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), left)) << where;
        EXPECT_FALSE(PageHolds(m, SuccessText(c))) << where;
        EXPECT_EQ(ListDirectory(dir.path()), names) << where;
      }
    }
  }
}

// The input of a command with an output file: a change of its bytes stops
// the commit, and the output keeps what it held.
TEST(RewriteInputChangeTest, InputChangedUnderAnOutputFileStopsTheCommit) {
  for (const Command& c : Commands()) {
    if (c.destination == "game.gb") continue;
    for (const Change& change : Changes) {
      if (std::string(change.name) == "swapped") continue;  // below
      const std::string where = std::string(c.name) + " " + change.name;
      TempDir dir;
      Prepare(c, dir);
      const std::string output_before = ReadFile(dir.File(c.destination));
      std::string left;
      ChangingSysCalls sys;
      sys.ChangeBefore(Call::Fsync, 1, [&](int) { left = change.apply(dir.File("game.gb")); });
      TestMachine m(ArgumentsIn(c, dir), sys);
      EXPECT_EQ(RunZobrix(m), 100) << where;
      EXPECT_NE(m.RuntimeErrorReport().find(FileChangedReason), std::string::npos) << where;
      EXPECT_TRUE(SameBytes(ReadFile(dir.File("game.gb")), left)) << where;
      EXPECT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), output_before)) << where;
      EXPECT_FALSE(PageHolds(m, SuccessText(c))) << where;
    }
  }
}

// An input replaced under its name keeps the bytes the run read: the output
// is the whole new image made from them.
TEST(RewriteInputChangeTest, InputReplacedUnderAnOutputFileStillGivesItsWholeImage) {
  for (const Command& c : Commands()) {
    if (c.destination == "game.gb") continue;
    TempDir dir;
    Prepare(c, dir);
    ChangingSysCalls sys;
    sys.ChangeBefore(Call::Fsync, 1, [&](int) { Changes[0].apply(dir.File("game.gb")); });
    TestMachine m(ArgumentsIn(c, dir), sys);
    EXPECT_EQ(RunZobrix(m), 0) << c.name << ": " << m.RuntimeErrorReport();
    EXPECT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), c.expected)) << c.name;
    EXPECT_TRUE(PageHolds(m, SuccessText(c))) << c.name;
  }
}

// A command that waits for the lock: while it waits, the holder commits a
// new image and lets go; the waiting run then works on that new image.
struct WaitCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string locked;  // the file the holder has locked and replaces
  std::string input;   // game.gb as the run starts
  std::string holders_image;
  std::string expected;  // the locked file's name at the end
};

TEST(RewriteLockTest, CommandsWaitForTheHolderAndThenWorkOnItsNewImage) {
  const std::string plain = PlainRom(32768, 9);
  const std::string wrong = WrongChecksum(10);
  const std::string other_wrong = WrongChecksum(11);
  const std::string headered = tools::WithCopierHeader(plain);
  const WaitCase cases[] = {
      {"remove", {"r", "game.gb"}, "game.gb", plain, headered, plain},
      {"add_refuses_the_new_header", {"a", "game.gb"}, "game.gb", plain, headered, headered},
      {"checksum", {"c", "game.gb"}, "game.gb", wrong, other_wrong, Repaired(other_wrong)},
      {"patch", {"p", "fix.ips", "game.gb"}, "game.gb", wrong, plain, Patched(plain)},
      {"checksum_output",
       {"c", "game.gb", "out.gb"},
       "out.gb",
       wrong,
       other_wrong,
       Repaired(wrong)},
      {"patch_output",
       {"p", "fix.ips", "game.gb", "out.gb"},
       "out.gb",
       plain,
       wrong,
       Patched(plain)},
  };
  for (const WaitCase& c : cases) {
    TempDir dir;
    const std::string path = dir.File(c.locked);
    WriteFile(dir.File("game.gb"), c.input);
    if (c.locked != "game.gb") WriteFile(path, PatternBytes(5000));
    WriteFile(dir.File("fix.ips"), Patch);
    ChangingSysCalls sys;
    std::vector<std::string> arguments = {c.arguments.front()};
    for (std::size_t i = 1; i < c.arguments.size(); ++i) {
      arguments.push_back(dir.File(c.arguments[i]));
    }
    TestMachine m(arguments, sys);
    std::optional<HeldLock> held(std::in_place, m.WorkDirectory(), path);
    bool waited = false;
    // The run's second flock is that of the lock file (the first shares
    // the work directory's lock, which keeps sweeps out).
    sys.ChangeBefore(Call::Flock, 2, [&](int fd) {
      // The run asks for the lock while the holder has it ...
      waited = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      // ... which commits its new image and ends.
      WriteFile(path + ".new", c.holders_image);
      ::rename((path + ".new").c_str(), path.c_str());
      held.reset();
    });
    EXPECT_EQ(RunZobrix(m), 0) << c.name << ": " << m.RuntimeErrorReport();
    EXPECT_TRUE(waited) << c.name;
    EXPECT_TRUE(SameBytes(ReadFile(path), c.expected)) << c.name;
  }
}

// An output file that did not exist and that another process creates
// before the commit is left as that process wrote it.
TEST(RewriteInputChangeTest, OutputThatAppearsDuringTheRunIsNotReplaced) {
  for (const bool named_temp_files : {false, true}) {
    for (const Command& c : Commands()) {
      if (c.destination != "out.gb") continue;
      const std::string where = std::string(c.name) + (named_temp_files ? " named" : "");
      TempDir dir;
      Prepare(c, dir);
      ::unlink(dir.File("out.gb").c_str());
      ChangingSysCalls sys;
      if (named_temp_files) sys.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
      sys.ChangeBefore(Call::Fsync, 1, [&](int) { WriteFile(dir.File("out.gb"), "theirs"); });
      TestMachine m(ArgumentsIn(c, dir), sys);
      EXPECT_EQ(RunZobrix(m), 100) << where;
      EXPECT_NE(m.RuntimeErrorReport().find(FileChangedReason), std::string::npos) << where;
      EXPECT_EQ(ReadFile(dir.File("out.gb")), "theirs") << where;
      EXPECT_FALSE(PageHolds(m, SuccessText(c))) << where;
    }
  }
}

// An output that is another name of the input, where the input is replaced
// by another run's commit while this run waits for the output's lock: the
// image read from the old file must not overwrite the new one.
TEST(RewriteLockTest, OutputNamingTheInputThatAnotherRunReplacedIsNotWritten) {
  for (const char* command : {"c", "p"}) {
    TempDir dir;
    const std::string path = dir.File("game.gb");
    const std::string old_image = command[0] == 'c' ? WrongChecksum(14) : PlainRom(32768, 14);
    const std::string new_image = WrongChecksum(15);
    WriteFile(path, old_image);
    WriteFile(dir.File("fix.ips"), Patch);
    ::symlink(path.c_str(), dir.File("alias.gb").c_str());
    ChangingSysCalls sys;
    sys.ChangeBefore(Call::Flock, 1, [&](int) {
      WriteFile(path + ".new", new_image);
      ::rename((path + ".new").c_str(), path.c_str());
    });
    std::vector<std::string> arguments = {command};
    if (command[0] == 'p') arguments.push_back(dir.File("fix.ips"));
    arguments.push_back(path);
    arguments.push_back(dir.File("alias.gb"));
    TestMachine m(arguments, sys);
    EXPECT_EQ(RunZobrix(m), 100) << command;
    EXPECT_NE(m.RuntimeErrorReport().find(FileChangedReason), std::string::npos) << command;
    EXPECT_TRUE(SameBytes(ReadFile(path), new_image)) << command;
  }
}

TEST(RewriteWorkFileTest, WorkFileIsOpenedByNameOnlyWhenItIsCreated) {
  for (const Command& c : Commands()) {
    TempDir dir;
    Prepare(c, dir);
    ChangingSysCalls sys;
    TestMachine m(ArgumentsIn(c, dir), sys);
    m.PushKeys(c.keys);
    ASSERT_EQ(RunZobrix(m), 0) << c.name << ": " << m.RuntimeErrorReport();
    ASSERT_EQ(ReadFile(dir.File(c.destination)), c.expected) << c.name;
    int work_file_opens = 0;
    for (const std::string& path : sys.opened()) {
      if (path == CommitMark) break;  // the exit clean-up's own look may follow
      if (path.find("ZOBRIX\xFF\xFF") != std::string::npos) ++work_file_opens;
    }
    EXPECT_EQ(work_file_opens, 1) << c.name;
  }
}

// A run cut short before its commit (a failing write in pass 1, a failing
// flush of the new content) leaves a read-only destination with its exact
// mode; while the run works the mode never changes.
TEST(RewriteReadOnlyTest, RunCutShortLeavesAReadOnlyDestinationReadOnly) {
  for (const Command& c : Commands()) {
    // The rename refuses a read-only input at the commit, the checksum
    // repair a read-only output file: both before anything is written.
    if (std::string(c.name) == "rename" || std::string(c.name) == "checksum_output") continue;
    for (const mode_t mode : {mode_t{0444}, mode_t{0400}, mode_t{0550}}) {
      for (const ChangePoint& point : ChangePoints) {
        const std::string where =
            std::string(c.name) + " " + point.name + " " + std::to_string(mode);
        TempDir dir;
        Prepare(c, dir);
        const std::string destination = dir.File(c.destination);
        const std::string before = ReadFile(destination);
        ::chmod(destination.c_str(), mode);
        ChangingSysCalls sys;
        mode_t mode_meanwhile = 0;
        sys.ChangeBefore(point.call, 1, [&](int) { mode_meanwhile = FileMode(destination); });
        sys.FailNth(point.call, 1, EIO);
        TestMachine m(ArgumentsIn(c, dir), sys);
        EXPECT_NE(RunZobrix(m), 0) << where;
        EXPECT_EQ(mode_meanwhile, mode) << where;
        EXPECT_EQ(FileMode(destination), mode) << where;
        EXPECT_TRUE(SameBytes(ReadFile(destination), before)) << where;
      }
    }
  }
}

}  // namespace
}  // namespace zobrix::testing
