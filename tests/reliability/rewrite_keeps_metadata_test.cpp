// What a file carries besides its content survives every rewriting
// command: owner and group, the ACL and every extended attribute, run
// in-process and as the real binary, as root and as an unprivileged user;
// the flags of chattr that a rewrite keeps, where the file system takes them.
// A shared file whose owner the user could not keep is refused with
// nothing written; a hard link is split, the other name keeping the old
// content.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "support/extended_attributes.h"
#include "support/file_mode.h"
#include "support/program_run.h"
#include "support/rewrite_cases.h"
#include "support/run_as_user.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

using Attributes = std::map<std::string, std::string>;

constexpr uid_t Daemon = 1;  // another user: the owner, or the one a file is shared with

// The five commands, and the two that write an output file over an
// existing one, whose metadata is then the one to keep.
std::vector<RewriteCase> MetadataCases() {
  std::vector<RewriteCase> cases = RewriteCases(65536);
  std::vector<RewriteCase> with_output;
  for (const RewriteCase& c : cases) {
    if (c.name != "ips_patch" && c.name != "checksum") continue;
    RewriteCase output = c;
    output.name = c.name + "_output";
    output.files.push_back({"out.gb", "the old output file"});
    output.arguments.push_back("out.gb");
    output.destination = "out.gb";
    with_output.push_back(output);
  }
  cases.insert(cases.end(), with_output.begin(), with_output.end());
  return cases;
}

std::vector<RewriteCase> CasesNamed(const std::vector<std::string>& names) {
  std::vector<RewriteCase> chosen;
  for (const RewriteCase& c : MetadataCases()) {
    for (const std::string& name : names) {
      if (c.name == name) chosen.push_back(c);
    }
  }
  return chosen;
}

enum class Runner { InProcess, Binary };

struct MetadataRun {
  RewriteCase rewrite;
  Runner runner;
  bool as_nobody;
};

std::string RunName(const MetadataRun& run) {
  return run.rewrite.name + (run.runner == Runner::InProcess ? "_InProcess" : "_Binary") +
         (run.as_nobody ? "_AsNobody" : "_AsRoot");
}

void PrintTo(const MetadataRun& run, std::ostream* os) {
  *os << RunName(run);
}

std::vector<MetadataRun> RunsOf(const std::vector<RewriteCase>& cases,
                                const std::vector<Runner>& runners,
                                const std::vector<bool>& users) {
  std::vector<MetadataRun> runs;
  for (const RewriteCase& c : cases) {
    for (Runner runner : runners) {
      for (bool as_nobody : users) runs.push_back({c, runner, as_nobody});
    }
  }
  return runs;
}

struct RunOutcome {
  int exit_code = -1;
  std::string report;  // the run-time error report, if any
};

struct stat StatusOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

// ACL bytes: the owner's and a named user's permissions, the group's, the
// mask and the others'.
std::string Acl(std::uint16_t owner, uid_t named, std::uint16_t named_permissions,
                std::uint16_t group, std::uint16_t mask, std::uint16_t other) {
  return AclBytes({{AclEntry::UserObj, owner},
                   {AclEntry::User, named_permissions, named},
                   {AclEntry::GroupObj, group},
                   {AclEntry::Mask, mask},
                   {AclEntry::Other, other}});
}

class RewriteMetadataTest : public ::testing::TestWithParam<MetadataRun> {
 protected:
  void SetUp() override {
    const auto nobody = NobodyIds();
    if (::geteuid() != 0 || !nobody) {
      GTEST_SKIP() << "NOT RUN: these tests give files to other users and switch to the user "
                      "nobody, which needs root and a user nobody";
    }
    nobody_ = *nobody;
    ::chmod(dir_.path().c_str(), 0777);
    ::chmod(state_.path().c_str(), 0777);
  }

  // Writes the case's files, all of them owner's.
  void Prepare(const RewriteCase& c, uid_t owner, gid_t group) {
    c.Prepare(dir_.path());
    for (const CaseFile& file : c.files) {
      ASSERT_EQ(::chown(dir_.File(file.name).c_str(), owner, group), 0);
    }
  }

  RunOutcome Run(const MetadataRun& run) {
    const RewriteCase& c = run.rewrite;
    if (run.runner == Runner::Binary) {
      ProgramOptions options;
      options.arguments = c.ArgumentsIn(dir_.path());
      options.keys = c.keys;
      options.state_home = state_.path();
      if (run.as_nobody) options.run_as_user = nobody_.uid;
      const ProgramResult result = RunProgram(options);
      return {result.exited ? result.exit_code : -1, result.errors};
    }
    const auto in_process = [&c, this] {
      TestMachine m(c.ArgumentsIn(dir_.path()));
      m.PushKeys(c.keys);
      const int code = RunZobrix(m);
      return std::to_string(code) + " " + m.RuntimeErrorReport();
    };
    const std::string text =
        run.as_nobody ? RunAsUser(nobody_, in_process).value_or("-1 ") : in_process();
    const std::size_t blank = text.find(' ');
    return {std::stoi(text.substr(0, blank)), text.substr(blank + 1)};
  }

  UserIds nobody_{};
  TempDir dir_;
  TempDir state_;
};

using KeepsEverythingTest = RewriteMetadataTest;

TEST_P(KeepsEverythingTest, OwnerGroupAclAndAttributesSurviveTheRewrite) {
  const MetadataRun& run = GetParam();
  const RewriteCase& c = run.rewrite;
  const uid_t owner = run.as_nobody ? nobody_.uid : Daemon;
  const uid_t shared_with = run.as_nobody ? Daemon : nobody_.uid;
  Prepare(c, owner, nobody_.gid);
  const std::string destination = dir_.File(c.destination);
  Attributes carried = {{AccessAclAttribute, Acl(6, shared_with, 6, 4, 6, 0)},
                        {"user.comment", "shared through an ACL"},
                        {"user.origin", std::string("\x00\x01\xFE\xFF", 4)}};
  if (!run.as_nobody) carried["trusted.zobrix"] = "seen by root alone";
  for (const auto& [name, value] : carried) {
    ASSERT_TRUE(SetExtendedAttribute(destination, name, value)) << name;
  }
  ASSERT_EQ(ExtendedAttributes(destination), carried);
  ASSERT_EQ(FileMode(destination), 0660u);

  const RunOutcome outcome = Run(run);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.report;
  EXPECT_TRUE(SameBytes(ReadFile(destination), c.expected));
  EXPECT_EQ(ExtendedAttributes(destination), carried);
  const struct stat st = StatusOf(destination);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, nobody_.gid);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

INSTANTIATE_TEST_SUITE_P(ReliabilityMetadata, KeepsEverythingTest,
                         ::testing::ValuesIn(RunsOf(MetadataCases(),
                                                    {Runner::InProcess, Runner::Binary},
                                                    {false, true})),
                         [](const auto& info) { return RunName(info.param); });

// Setting an ACL sets the permission bits from it, and setting the bits
// sets the ACL's mask: a read-only file comes back with both exactly.
using ReadOnlyAclTest = RewriteMetadataTest;

TEST_P(ReadOnlyAclTest, ReadOnlyFileComesBackWithItsExactModeAndAcl) {
  const MetadataRun& run = GetParam();
  const RewriteCase& c = run.rewrite;
  const uid_t owner = run.as_nobody ? nobody_.uid : Daemon;
  Prepare(c, owner, nobody_.gid);
  const std::string destination = dir_.File(c.destination);
  const std::string acl = Acl(4, run.as_nobody ? Daemon : nobody_.uid, 6, 4, 4, 4);
  ASSERT_TRUE(SetExtendedAttribute(destination, AccessAclAttribute, acl));
  ASSERT_EQ(FileMode(destination), 0444u);

  const RunOutcome outcome = Run(run);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.report;
  EXPECT_TRUE(SameBytes(ReadFile(destination), c.expected));
  EXPECT_EQ(FileMode(destination), 0444u);
  EXPECT_EQ(ExtendedAttributes(destination), (Attributes{{AccessAclAttribute, acl}}));
  EXPECT_EQ(StatusOf(destination).st_uid, owner);
}

INSTANTIATE_TEST_SUITE_P(ReliabilityMetadata, ReadOnlyAclTest,
                         ::testing::ValuesIn(RunsOf(CasesNamed({"remove", "add"}),
                                                    {Runner::InProcess, Runner::Binary},
                                                    {false, true})),
                         [](const auto& info) { return RunName(info.param); });

// A file of another user, shared with the group in a setgid directory, or
// the user's own file in a group the user is not in: taking it over would
// lock its owner out, so the run ends with error 5 before it writes.
struct Refusal {
  std::string name;
  bool owned_by_daemon;  // else by nobody, in daemon's group
  std::string reason;
};

struct RefusalRun {
  RewriteCase rewrite;
  Refusal refusal;
};

std::string RefusalName(const RefusalRun& run) {
  return run.rewrite.name + "_" + run.refusal.name;
}

void PrintTo(const RefusalRun& run, std::ostream* os) {
  *os << RefusalName(run);
}

std::vector<RefusalRun> RefusalRuns() {
  const std::vector<Refusal> refusals = {
      {"AnotherUsersSharedFile", true, "it belongs to another user"},
      {"OwnFileInAnotherGroup", false, "its group is not one of this user's"}};
  std::vector<RefusalRun> runs;
  for (const RewriteCase& c : MetadataCases()) {
    for (const Refusal& refusal : refusals) runs.push_back({c, refusal});
  }
  return runs;
}

class SharedFileRefusalTest : public ::testing::TestWithParam<RefusalRun> {};

TEST_P(SharedFileRefusalTest, RunEndsWithError5AndWritesNothing) {
  const auto nobody = NobodyIds();
  if (::geteuid() != 0 || !nobody) {
    GTEST_SKIP() << "NOT RUN: needs root to give files to other users and a user nobody";
  }
  const RefusalRun& run = GetParam();
  const RewriteCase& c = run.rewrite;
  TempDir dir, state;
  ::chmod(state.path().c_str(), 0777);
  ASSERT_EQ(::chown(dir.path().c_str(), 0, nobody->gid), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
  c.Prepare(dir.path());
  const std::string destination = dir.File(c.destination);
  const uid_t owner = run.refusal.owned_by_daemon ? Daemon : nobody->uid;
  const gid_t group = run.refusal.owned_by_daemon ? nobody->gid : Daemon;
  const mode_t mode = run.refusal.owned_by_daemon ? 0660 : 0644;
  ASSERT_EQ(::chown(destination.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(destination.c_str(), mode), 0);
  ASSERT_TRUE(SetExtendedAttribute(destination, "user.comment", "the owner's"));
  const std::vector<std::string> names = ListDirectory(dir.path());

  ProgramOptions options;
  options.arguments = c.ArgumentsIn(dir.path());
  options.keys = c.keys;
  options.state_home = state.path();
  options.run_as_user = nobody->uid;
  const ProgramResult result = RunProgram(options);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 5) << result.errors;
  EXPECT_NE(result.errors.find("run-time error 5 (access denied)"), std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("the file's owner and group cannot be kept: " + run.refusal.reason),
            std::string::npos)
      << result.errors;
  EXPECT_TRUE(SameBytes(ReadFile(destination), c.OldContent()));
  EXPECT_EQ(ListDirectory(dir.path()), names);
  const struct stat st = StatusOf(destination);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, mode);
  EXPECT_EQ(ExtendedAttributes(destination), (Attributes{{"user.comment", "the owner's"}}));
  // The refused run's work file goes with the next run, as after any
  // run-time error.
  ProgramOptions next;
  next.state_home = state.path();
  next.run_as_user = nobody->uid;
  const ProgramResult cleaned = RunProgram(next);
  EXPECT_TRUE(cleaned.exited && cleaned.exit_code == 0) << cleaned.errors;
  EXPECT_EQ(ListDirectory(state.path() + "/zobrix"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(ReliabilityMetadata, SharedFileRefusalTest,
                         ::testing::ValuesIn(RefusalRuns()),
                         [](const auto& info) { return RefusalName(info.param); });

// The flags of a file through ioctl, as lsattr and chattr read and set
// them; nothing where the file system knows none.
std::optional<int> FileFlagsOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  int flags = 0;
  const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  if (!read) return std::nullopt;
  return flags;
}

bool AddFileFlags(const std::string& path, int flags) {
  const std::optional<int> current = FileFlagsOf(path);
  if (!current) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int wanted = *current | flags;
  const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
  ::close(fd);
  return set && FileFlagsOf(path) == wanted;
}

// The flags a rewrite keeps (no dump, no access time, no copy on write,
// synchronous updates, compress, do not compress: chattr's d A C S c m)
// that this directory's file system takes on a file of its own.
int KeptFlagsTakenIn(const std::string& directory) {
  const std::string probe = directory + "/flags-probe";
  int taken = 0;
  for (const int flag :
       {FS_NODUMP_FL, FS_NOATIME_FL, FS_NOCOW_FL, FS_SYNC_FL, FS_COMPR_FL, FS_NOCOMP_FL}) {
    WriteFile(probe, "");
    if (AddFileFlags(probe, flag)) taken |= flag;
    ::unlink(probe.c_str());
  }
  // Compress and do not compress exclude each other: compress is kept.
  if ((taken & FS_COMPR_FL) != 0) taken &= ~FS_NOCOMP_FL;
  return taken;
}

class FileFlagsTest : public ::testing::TestWithParam<MetadataRun> {
 protected:
  TempDir dir_;
  TempDir state_;
};

// Set on the file before the run, every kept flag the file system takes is
// there after it; nothing else about the flags changes.
TEST_P(FileFlagsTest, KeptFlagsThatTheFileSystemTakesSurviveTheRewrite) {
  const int taken = KeptFlagsTakenIn(dir_.path());
  if (taken == 0) {
    GTEST_SKIP() << "NOT RUN: the file system of " << dir_.path()
                 << " takes none of the flags d A C S c m (chattr); the seam tests "
                    "(CarriedFileFlagsTest) carry the copying";
  }
  const RewriteCase& c = GetParam().rewrite;
  c.Prepare(dir_.path());
  const std::string destination = dir_.File(c.destination);
  // The new file's own flags, as the directory gives them, besides the kept ones.
  WriteFile(dir_.File("new.gb"), "a new file");
  const std::optional<int> new_file_flags = FileFlagsOf(dir_.File("new.gb"));
  ASSERT_TRUE(new_file_flags);
  ASSERT_TRUE(AddFileFlags(destination, taken));

  if (GetParam().runner == Runner::Binary) {
    ProgramOptions options;
    options.arguments = c.ArgumentsIn(dir_.path());
    options.keys = c.keys;
    options.state_home = state_.path();
    const ProgramResult result = RunProgram(options);
    EXPECT_TRUE(result.exited && result.exit_code == 0) << result.errors;
  } else {
    TestMachine m(c.ArgumentsIn(dir_.path()));
    m.PushKeys(c.keys);
    EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  }
  EXPECT_TRUE(SameBytes(ReadFile(destination), c.expected));
  EXPECT_EQ(FileFlagsOf(destination), *new_file_flags | taken);
}

INSTANTIATE_TEST_SUITE_P(ReliabilityMetadata, FileFlagsTest,
                         ::testing::ValuesIn(RunsOf(MetadataCases(),
                                                    {Runner::InProcess, Runner::Binary}, {false})),
                         [](const auto& info) {
                           return info.param.rewrite.name + (info.param.runner == Runner::InProcess
                                                                 ? "_InProcess"
                                                                 : "_Binary");
                         });

// A rewrite gives the name a new file: a second name of the old file keeps
// the old content, and each has one link left.
class HardLinkTest : public ::testing::TestWithParam<std::string> {};

TEST_P(HardLinkTest, RewrittenNameGetsANewFileAndTheOtherNameKeepsTheOld) {
  const RewriteCase c = CasesNamed({GetParam()}).front();
  TempDir dir;
  c.Prepare(dir.path());
  const std::string destination = dir.File(c.destination);
  const std::string other = dir.File("other-name.gb");
  ASSERT_EQ(::link(destination.c_str(), other.c_str()), 0);
  const ino_t old_inode = StatusOf(other).st_ino;

  TestMachine m(c.ArgumentsIn(dir.path()));
  m.PushKeys(c.keys);
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  EXPECT_TRUE(SameBytes(ReadFile(destination), c.expected));
  EXPECT_TRUE(SameBytes(ReadFile(other), c.OldContent()));
  EXPECT_NE(StatusOf(destination).st_ino, old_inode);
  EXPECT_EQ(StatusOf(destination).st_nlink, 1u);
  EXPECT_EQ(StatusOf(other).st_nlink, 1u);
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const RewriteCase& c : MetadataCases()) names.push_back(c.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(ReliabilityMetadata, HardLinkTest, ::testing::ValuesIn(CaseNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zobrix::testing
