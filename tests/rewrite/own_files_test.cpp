// The files a run keeps for itself on the work drive: no name the user
// gives is taken for one of them, every ending removes the run's own, and
// a run that writes first removes what ended runs left.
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
#include "support/failing_sys_calls.h"
#include "support/rewrite_cases.h"
#include "support/shared_drive_machine.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

using Call = FailingSysCalls::Call;

const std::string Token = "0123456789abcdef";
const std::string LockName = "run." + Token + ".lock";
const std::string TokenWorkFileName = "ZOBRIX\xFF\xFF." + Token + ".$$$";
const std::string BareWorkFileName("ZOBRIX\xFF\xFF.$$$", 12);
const std::string ReservedReason = "the name is reserved for ZOBRIX's own files";

std::string WrongChecksumRom() {
  std::string image = RomOfSize(32768, 21);
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x5A);
  return image;
}

// A command whose arguments name a file the program keeps for itself:
// arguments as given, with {dir} and {work} standing for the folders.
struct ReservedCase {
  const char* name;
  std::vector<std::string> arguments;
  // Made before the run (a file the user put there by hand, a link).
  std::function<void(const TempDir& dir, const TempDir& work)> plant;
  friend void PrintTo(const ReservedCase& c, std::ostream* out) { *out << c.name; }
};

std::string Expand(const std::string& argument, const TempDir& dir, const TempDir& work) {
  std::string text = argument;
  for (const auto& [mark, path] : {std::pair{std::string("{dir}"), dir.path()},
                                   std::pair{std::string("{work}"), work.path()}}) {
    if (const std::size_t at = text.find(mark); at != std::string::npos) {
      text.replace(at, mark.size(), path);
    }
  }
  return text;
}

void PlantNothing(const TempDir&, const TempDir&) {}

std::vector<ReservedCase> ReservedCases() {
  const std::string dos_lock = "C:\\" + LockName;
  const std::string dos_work_file = "C:\\" + TokenWorkFileName;
  const std::string bare = "C:\\" + BareWorkFileName;
  return {
      {"OutputNamedLikeALock", {"c", "{dir}/g.gb", dos_lock}, PlantNothing},
      {"OutputNamedLikeAWorkFile", {"c", "{dir}/g.gb", dos_work_file}, PlantNothing},
      {"OutputUnderTheWorkFilesOwnName", {"c", "{dir}/g.gb", bare}, PlantNothing},
      {"OutputUnderTheWorkFilesNameInSmallLetters",
       {"c", "{dir}/g.gb", "c:\\zobrix\xFF\xFF.$$$"},
       PlantNothing},
      {"OutputThroughADotFolder", {"c", "{dir}/g.gb", "C:\\.\\SUB\\..\\" + LockName}, PlantNothing},
      {"OutputAsAHostPathIntoTheWorkFolder",
       {"c", "{dir}/g.gb", "{work}/" + LockName},
       PlantNothing},
      {"OutputThroughALinkIntoTheWorkFolder",
       {"c", "{dir}/g.gb", "{dir}/link.gb"},
       [](const TempDir& dir, const TempDir& work) {
         ::symlink(work.File(LockName).c_str(), dir.File("link.gb").c_str());
       }},
      {"IpsOutput", {"p", "{dir}/fix.ips", "{dir}/g.gb", dos_lock}, PlantNothing},
      {"IpsRom", {"p", "{dir}/fix.ips", bare}, PlantNothing},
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
      {"RenameTheWorkFile", {"e", bare}, PlantNothing},
  };
}

class ReservedNameTest : public ::testing::TestWithParam<ReservedCase> {};

// Refused before anything is read or drawn, with run-time error 5 naming
// the path; nothing is made on the work drive, the image stays as it was.
TEST_P(ReservedNameTest, IsRefusedBeforeAnyWork) {
  TempDir dir, work;
  const std::string image = WrongChecksumRom();
  WriteFile(dir.File("g.gb"), image);
  WriteFile(dir.File("fix.ips"),
            "PATCH" + BigEndianBytes(0x150, 3) + BigEndianBytes(1, 2) + "X" + "EOF");
  GetParam().plant(dir, work);
  const std::vector<std::string> work_before = ListDirectory(work.path());
  const std::vector<std::string> dir_before = ListDirectory(dir.path());
  std::vector<std::string> arguments;
  for (const std::string& argument : GetParam().arguments) {
    arguments.push_back(Expand(argument, dir, work));
  }
  std::string reserved;
  for (const std::string& argument : arguments) {
    if (argument.starts_with("C:") || argument.starts_with("c:") ||
        argument.starts_with(work.path()) || argument.ends_with("link.gb")) {
      reserved = argument;
    }
  }
  {
    SharedDriveMachine m(arguments, work.path());
    m.PushKeys("NEW\r");
    EXPECT_EQ(RunZobrix(m), 5);
    EXPECT_EQ(m.Report(), "5 " + reserved + ": " + ReservedReason);
    EXPECT_FALSE(m.taken_over()) << "something was drawn";
  }
  EXPECT_EQ(ListDirectory(work.path()), work_before);
  EXPECT_EQ(ListDirectory(dir.path()), dir_before);
  EXPECT_EQ(ReadFile(dir.File("g.gb")), image);
}

INSTANTIATE_TEST_SUITE_P(Table, ReservedNameTest, ::testing::ValuesIn(ReservedCases()),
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
