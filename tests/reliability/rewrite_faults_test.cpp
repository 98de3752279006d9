// Faults of the host while the real binary rewrites an image: SIGINT,
// SIGTERM and SIGKILL at every phase of every rewriting command, a full
// disk (a file size limit, or a small tmpfs where mounting is allowed), a
// read-only destination, and a destination on another file system than
// the work drive. The file a command changes is always either the old or
// the new file, whole; nothing is left beside it; the next run cleans the
// work drive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/testing/tree_removal.h"
#include "support/program_run.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t LargeImageSize = 4u << 20;

// The work drive holds no file once a later run has ended.
void ExpectNextRunCleansTheWorkDrive(const std::string& state_home) {
  ProgramOptions usage;
  usage.state_home = state_home;
  const ProgramResult result = RunProgram(usage);
  EXPECT_TRUE(result.exited && result.exit_code == 0) << result.errors;
  EXPECT_EQ(ListDirectory(state_home + "/zobrix"), std::vector<std::string>{});
}

std::vector<std::string> NamesOf(const RewriteCase& c) {
  std::vector<std::string> names;
  for (const CaseFile& file : c.files) names.push_back(file.name);
  std::sort(names.begin(), names.end());
  return names;
}

ProgramOptions OptionsFor(const RewriteCase& c, const std::string& directory,
                          const std::string& state_home) {
  ProgramOptions options;
  options.arguments = c.ArgumentsIn(directory);
  options.state_home = state_home;
  options.keys = c.keys;
  return options;
}

class SignalAtEveryPhaseTest : public ::testing::TestWithParam<std::string> {};

// A clean run first gives the command's duration; then runs are cut short
// by each signal at delays spread from the start to the end of that time.
// Whether a run ends before a delayed signal depends on the machine's speed;
// one run for each signal is held at its start until the signal is sent, so
// that it is cut short whatever the speed.
TEST_P(SignalAtEveryPhaseTest, InputIsOldOrNewWholeAndNothingIsLeft) {
  const std::vector<RewriteCase> cases = RewriteCases(LargeImageSize);
  const RewriteCase& c = *std::find_if(cases.begin(), cases.end(),
                                       [&](const RewriteCase& r) { return r.name == GetParam(); });

  TempDir clean_dir, clean_state;
  c.Prepare(clean_dir.path());
  const auto started = Clock::now();
  const ProgramResult clean = RunProgram(OptionsFor(c, clean_dir.path(), clean_state.path()));
  const auto duration = Clock::now() - started;
  ASSERT_TRUE(clean.exited && clean.exit_code == 0) << clean.errors;
  ASSERT_TRUE(SameBytes(ReadFile(clean_dir.File(c.destination)), c.expected));

  constexpr int Delays = 6;
  constexpr int Held = -1;
  for (int signal_number : {SIGINT, SIGTERM, SIGKILL}) {
    for (int step = Held; step < Delays; ++step) {
      const auto delay = duration * std::max(step, 0) / Delays;
      TempDir dir, state;
      c.Prepare(dir.path());
      ProgramOptions options = OptionsFor(c, dir.path(), state.path());
      options.held_at_start = step == Held;
      RunningProgram program(options);
      std::this_thread::sleep_for(delay);
      program.Signal(signal_number);
      if (step == Held) program.Continue();
      const ProgramResult result = program.Wait();
      const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(delay);
      const std::string when = step == Held
                                   ? "held at the start"
                                   : "after " + std::to_string(milliseconds.count()) + " ms";
      const std::string where = c.name + " signal " + std::to_string(signal_number) + " " + when;
      ASSERT_FALSE(result.timed_out) << where;
      const bool finished = result.exited && result.exit_code == 0;
      EXPECT_FALSE(finished && step == Held) << where << ": the held run was not cut short";
      if (!finished) {
        // Before and after the handlers are set up, the run ends by the
        // signal itself, as a shell expects.
        EXPECT_TRUE(!result.exited && result.signal == signal_number)
            << where << ": exit " << result.exit_code << ", signal " << result.signal;
      }
      const std::string now = ReadFile(dir.File(c.destination));
      EXPECT_TRUE(now == c.OldContent() || now == c.expected)
          << where << ": the file is neither the old nor the new one (" << now.size() << " bytes)";
      if (finished) {
        EXPECT_TRUE(SameBytes(now, c.expected)) << where;
      }
      std::vector<std::string> names = ListDirectory(dir.path());
      if (signal_number == SIGKILL) {
        // A kill in the instant between linking the finished image in
        // under a hidden name and renaming it over the destination leaves
        // that name behind, holding the whole new image: no call replaces
        // a file by an unnamed one, and SIGKILL cannot be held back.
        std::erase_if(names, [&](const std::string& name) {
          return name.rfind(".zobrix-", 0) == 0 && ReadFile(dir.File(name)) == c.expected;
        });
      }
      EXPECT_EQ(names, NamesOf(c)) << where;
      ExpectNextRunCleansTheWorkDrive(state.path());
    }
  }
}

std::string CommandName(const ::testing::TestParamInfo<std::string>& info) {
  return info.param;
}

INSTANTIATE_TEST_SUITE_P(ReliabilityRewrites, SignalAtEveryPhaseTest,
                         ::testing::Values("remove", "add", "ips_patch", "checksum", "rename"),
                         CommandName);

// A file size limit below the image's size: the work file cannot be
// written, as on a full disk.
class FullDiskTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FullDiskTest, WriteErrorReportAndTheInputUnchanged) {
  const std::vector<RewriteCase> cases = RewriteCases(1u << 20);
  const RewriteCase& c = *std::find_if(cases.begin(), cases.end(),
                                       [&](const RewriteCase& r) { return r.name == GetParam(); });
  for (long long limit : {0LL, 4096LL, 300000LL, static_cast<long long>(c.expected.size()) - 1}) {
    TempDir dir, state;
    c.Prepare(dir.path());
    ProgramOptions options = OptionsFor(c, dir.path(), state.path());
    options.file_size_limit = limit;
    const ProgramResult result = RunProgram(options);
    const std::string where = c.name + " limit " + std::to_string(limit);
    ASSERT_TRUE(result.exited) << where << " signal " << result.signal;
    EXPECT_EQ(result.exit_code, 101) << where << ": " << result.errors;
    EXPECT_NE(result.errors.find("run-time error 101"), std::string::npos)
        << where << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), c.OldContent())) << where;
    EXPECT_EQ(ListDirectory(dir.path()), NamesOf(c)) << where;
    ExpectNextRunCleansTheWorkDrive(state.path());
  }
}

INSTANTIATE_TEST_SUITE_P(ReliabilityRewrites, FullDiskTest,
                         ::testing::Values("remove", "add", "ips_patch", "checksum", "rename"),
                         CommandName);

// A tmpfs of a given size, mounted for the test and detached afterwards;
// nothing when this host does not let the test mount.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& directory, std::size_t bytes) : directory_(directory) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool MakeReadOnly() {
    return mounted_ &&
           ::mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string directory_;
  bool mounted_ = false;
};

TEST(ReliabilityFullDiskTest, FullWorkDriveEndsWithAWriteErrorAndChangesNothing) {
  TempDir state;
  const std::string work_parent = state.File("small");
  ::mkdir(work_parent.c_str(), 0755);
  SmallFileSystem small(work_parent, 64 * 1024);
  if (!small.mounted()) GTEST_SKIP() << "this host does not let the test mount a tmpfs";
  for (const RewriteCase& c : RewriteCases(1u << 20)) {
    TempDir dir;
    c.Prepare(dir.path());
    const ProgramResult result = RunProgram(OptionsFor(c, dir.path(), work_parent));
    EXPECT_TRUE(result.exited && result.exit_code == 101) << c.name << ": " << result.errors;
    EXPECT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), c.OldContent())) << c.name;
    EXPECT_EQ(ListDirectory(dir.path()), NamesOf(c)) << c.name;
    ExpectNextRunCleansTheWorkDrive(work_parent);
  }
}

TEST(ReliabilityFullDiskTest, DestinationDiskFullAtTheCommitLeavesTheOldFile) {
  for (const RewriteCase& c : RewriteCases(1u << 20)) {
    TempDir parent, state;
    const std::string dir = parent.File("disk");
    ::mkdir(dir.c_str(), 0755);
    // Room for the files, not for a second copy of the image beside them.
    std::size_t room = 64 * 1024;
    for (const CaseFile& file : c.files) room += file.content.size();
    SmallFileSystem small(dir, room);
    if (!small.mounted()) GTEST_SKIP() << "this host does not let the test mount a tmpfs";
    c.Prepare(dir);
    const ProgramResult result = RunProgram(OptionsFor(c, dir, state.path()));
    EXPECT_TRUE(result.exited && result.exit_code == 101) << c.name << ": " << result.errors;
    EXPECT_TRUE(SameBytes(ReadFile(dir + "/" + c.destination), c.OldContent())) << c.name;
    EXPECT_EQ(ListDirectory(dir), NamesOf(c)) << c.name;
    ExpectNextRunCleansTheWorkDrive(state.path());
  }
}

// The destination's directory cannot be written: a read-only mount where
// the test may mount (root ignores permission bits), else mode 0555.
TEST(ReliabilityReadOnlyDestinationTest, CommitIsRefusedAndTheFileStaysAsItWas) {
  for (const RewriteCase& c : RewriteCases(64 * 1024)) {
    TempDir parent, state;
    const std::string dir = parent.File("locked");
    ::mkdir(dir.c_str(), 0755);
    SmallFileSystem mount(dir, 8u << 20);
    c.Prepare(dir);
    int expected_error = 5;  // access denied
    if (mount.mounted()) {
      ASSERT_TRUE(mount.MakeReadOnly());
      expected_error = 150;  // disk is write-protected
    } else if (::geteuid() == 0) {
      GTEST_SKIP() << "running as root without mount: permission bits would not hold";
    } else {
      ::chmod(dir.c_str(), 0555);
    }
    const ProgramResult result = RunProgram(OptionsFor(c, dir, state.path()));
    EXPECT_TRUE(result.exited) << c.name;
    EXPECT_EQ(result.exit_code, expected_error) << c.name << ": " << result.errors;
    EXPECT_NE(result.errors.find("run-time error " + std::to_string(expected_error)),
              std::string::npos)
        << result.errors;
    EXPECT_TRUE(SameBytes(ReadFile(dir + "/" + c.destination), c.OldContent())) << c.name;
    EXPECT_EQ(ListDirectory(dir), NamesOf(c)) << c.name;
    ExpectNextRunCleansTheWorkDrive(state.path());
    ::chmod(dir.c_str(), 0755);
  }
}

// A directory under /dev/shm, which is its own file system on Linux.
class SharedMemoryDir {
 public:
  SharedMemoryDir() {
    std::string pattern = "/dev/shm/zobrix-reliability-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~SharedMemoryDir() {
    if (!path_.empty()) RemoveTree(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool OnDifferentFileSystems(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev != sb.st_dev;
}

class OtherFileSystemTest : public ::testing::TestWithParam<bool> {};

TEST_P(OtherFileSystemTest, EveryCommandCommitsAcrossFileSystems) {
  const bool image_on_shm = GetParam();
  SharedMemoryDir shm;
  TempDir local;
  if (shm.path().empty()) GTEST_SKIP() << "/dev/shm is not usable here";
  const std::string image_parent = image_on_shm ? shm.path() : local.path();
  const std::string state_home = image_on_shm ? local.path() : shm.path();
  if (!OnDifferentFileSystems(image_parent, state_home)) {
    GTEST_SKIP() << "/dev/shm and the temporary directory are one file system here";
  }
  for (const RewriteCase& c : RewriteCases(256 * 1024)) {
    const std::string dir = image_parent + "/" + c.name;
    ::mkdir(dir.c_str(), 0755);
    c.Prepare(dir);
    const ProgramResult result = RunProgram(OptionsFor(c, dir, state_home));
    EXPECT_TRUE(result.exited && result.exit_code == 0) << c.name << ": " << result.errors;
    EXPECT_TRUE(SameBytes(ReadFile(dir + "/" + c.destination), c.expected)) << c.name;
    EXPECT_EQ(ListDirectory(dir), NamesOf(c)) << c.name;
    EXPECT_EQ(ListDirectory(state_home + "/zobrix"), std::vector<std::string>{}) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(ReliabilityRewrites, OtherFileSystemTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ImageOnShmWorkDriveInTmp")
                                             : std::string("ImageInTmpWorkDriveOnShm");
                         });

}  // namespace
}  // namespace zobrix::testing
