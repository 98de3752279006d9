// The files a run keeps for itself on the POSIX work drive: names of its
// drive C: the user gives are not taken for them, every ending removes
// the run's own (a failing write of the POSIX file layer among them), and
// a run that writes first removes what ended runs left, as the POSIX host
// records them.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "app/entry.h"
#include "rewrite/own_files_fixture.h"
#include "support/failing_sys_calls.h"
#include "support/rewrite_cases.h"
#include "support/shared_drive_machine.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

using Call = FailingSysCalls::Call;

// Names of drive C:, the POSIX drive table's work drive, and a link.
std::vector<ReservedCase> ReservedCases() {
  const std::string dos_lock = "C:\\" + LockName;
  const std::string dos_work_file = "C:\\" + TokenWorkFileName;
  return {
      {"OutputNamedLikeALock", {"c", "{dir}/g.gb", dos_lock}, PlantNothing},
      {"OutputNamedLikeAWorkFile", {"c", "{dir}/g.gb", dos_work_file}, PlantNothing},
      {"OutputThroughADotFolder", {"c", "{dir}/g.gb", "C:\\.\\SUB\\..\\" + LockName}, PlantNothing},
      {"OutputThroughALinkIntoTheWorkFolder",
       {"c", "{dir}/g.gb", "{dir}/link.gb"},
       [](const TempDir& dir, const TempDir& work) {
         ::symlink(work.File(LockName).c_str(), dir.File("link.gb").c_str());
       }},
      {"IpsOutput", {"p", "{dir}/fix.ips", "{dir}/g.gb", dos_lock}, PlantNothing},
      {"IpsPatch", {"p", dos_lock, "{dir}/g.gb"}, PlantNothing},
      {"RemoveFromAnImagePutThereByHand",
       {"r", dos_work_file},
       [](const TempDir&, const TempDir& work) {
         WriteFile(work.File(TokenWorkFileName), PatternBytes(33280, 3));
       }},
      {"AddToALock", {"a", dos_lock}, PlantNothing},
      // The lock through which a user's runs take turns on one file.
      {"OutputNamedLikeAFilesLock",
       {"c", "{dir}/g.gb", "C:\\file.0000000000000801.00000000000a1b2c.lock"},
       PlantNothing},
  };
}

class ReservedDriveNameTest : public ::testing::TestWithParam<ReservedCase> {};

TEST_P(ReservedDriveNameTest, IsRefusedBeforeAnyWork) {
  ExpectRefusedBeforeAnyWork(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, ReservedDriveNameTest, ::testing::ValuesIn(ReservedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Names beside the reserved ones are the user's files like any other:
// written, and kept through later runs.
TEST(ReservedNameTest, NamesOutsideThePatternsAreTheUsersFiles) {
  TempDir dir, work;
  ASSERT_EQ(::mkdir(work.File("SUB").c_str(), 0700), 0);
  const std::string outputs[] = {"C:\\SUB\\" + LockName, "C:\\RUN.0123456789ABCDEF.LOCK",
                                 "C:\\SUB\\" + BareWorkFileName, "C:\\run." + Token + ".lock.gb"};
  WriteFile(dir.File("g.gb"), WrongChecksumRom());
  for (const std::string& output : outputs) {
    SharedDriveMachine m({"c", dir.File("g.gb"), output}, work.path());
    EXPECT_EQ(RunZobrix(m), 0) << output << ": " << m.Report();
  }
  const std::vector<std::string> written = ListDirectory(work.path());
  for (int run = 0; run < 2; ++run) {
    SharedDriveMachine m({"c", dir.File("g.gb"), dir.File("out.gb")}, work.path());
    EXPECT_EQ(RunZobrix(m), 0) << m.Report();
  }
  EXPECT_EQ(ListDirectory(work.path()), written);
  EXPECT_EQ(ListDirectory(work.File("SUB")).size(), 2u);
}

// A full disk at any write of any rewrite: the run ends with its report,
// and neither its work file, nor its lock, nor a temporary file is left.
TEST(OwnFilesTest, FullDiskAtAnyWriteLeavesNoFileOfTheRun) {
  for (const RewriteCase& c : RewriteCasesWithVariants()) {
    TempDir clean_dir, clean_work;
    c.Prepare(clean_dir.path());
    const std::vector<std::string> names_before = ListDirectory(clean_dir.path());
    FailingSysCalls counting;
    {
      SharedDriveMachine m(c.ArgumentsIn(clean_dir.path()), clean_work.path(), counting);
      m.PushKeys(c.keys);
      ASSERT_EQ(RunZobrix(m), 0) << c.name << ": " << m.Report();
    }
    const int writes = counting.Count(Call::Write);
    ASSERT_GT(writes, 0) << c.name;
    for (int n = 1; n <= writes; ++n) {
      TempDir dir, work;
      c.Prepare(dir.path());
      FailingSysCalls sys;
      sys.FailNth(Call::Write, n, ENOSPC);
      {
        SharedDriveMachine m(c.ArgumentsIn(dir.path()), work.path(), sys);
        m.PushKeys(c.keys);
        EXPECT_EQ(RunZobrix(m), 101) << c.name << " #" << n << ": " << m.Report();
      }
      EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{}) << c.name << " #" << n;
      EXPECT_EQ(ListDirectory(dir.path()), names_before) << c.name << " #" << n;
    }
  }
}

// What an ended run left: its lock, recording a temporary file beside the
// image, and its work file.
struct LeftOvers {
  std::vector<std::string> paths;
  bool AnyLeft() const {
    for (const std::string& path : paths) {
      if (PathExists(path)) return true;
    }
    return false;
  }
};

LeftOvers LeaveAnEndedRun(const TempDir& work, const TempDir& dir) {
  const std::string temp = ".zobrix-00112233445566ff.tmp";
  WriteFile(dir.File(temp), "half a commit");
  char real[PATH_MAX];
  EXPECT_NE(::realpath(dir.path().c_str(), real), nullptr);
  WriteFile(work.File(LockName), std::string(real) + '\0' + temp + '\0');
  WriteFile(work.File(TokenWorkFileName), PatternBytes(32768, 5));
  return {{dir.File(temp), work.File(LockName), work.File(TokenWorkFileName)}};
}

// Notes, at the first write through the seam, whether an ended run's files
// are still there.
class FirstWriteWatch : public posix::SysCalls {
 public:
  explicit FirstWriteWatch(const LeftOvers& left) : left_(left) {}
  ssize_t Write(int fd, const void* data, size_t count) override {
    if (writes_++ == 0) left_at_first_write_ = left_.AnyLeft();
    return posix::SysCalls::Write(fd, data, count);
  }
  int writes() const { return writes_; }
  bool left_at_first_write() const { return left_at_first_write_; }

 private:
  const LeftOvers& left_;
  int writes_ = 0;
  bool left_at_first_write_ = false;
};

// Every command that writes (the five rewrites and the listing) removes
// an ended run's files before its own first write, so a full work drive
// has room for the run's work file.
TEST(OwnFilesTest, WritingRunClearsWhatEndedRunsLeftBeforeItsFirstWrite) {
  std::vector<RewriteCase> cases = RewriteCases(32768, 33280);
  cases.push_back({"listing", {{"game.gb", RomOfSize(32768, 8)}}, {"l", ""}, "T", "game.gb", ""});
  for (const RewriteCase& c : cases) {
    TempDir dir, work;
    c.Prepare(dir.path());
    const LeftOvers left = LeaveAnEndedRun(work, dir);
    FirstWriteWatch watch(left);
    // The listing file goes to the current directory: the image's own.
    const ScopedChdir into(dir.path());
    std::vector<std::string> arguments = c.ArgumentsIn(dir.path());
    if (c.name == "listing") arguments.back() = dir.path();
    {
      SharedDriveMachine m(arguments, work.path(), watch);
      m.PushKeys(c.keys);
      EXPECT_EQ(RunZobrix(m), 0) << c.name << ": " << m.Report();
    }
    ASSERT_GT(watch.writes(), 0) << c.name;
    EXPECT_FALSE(watch.left_at_first_write()) << c.name;
    EXPECT_FALSE(left.AnyLeft()) << c.name;
    EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{}) << c.name;
  }
}

}  // namespace
}  // namespace zobrix::testing
