// Paths that lead somewhere no image can be: a path the system cannot take
// (too long, a loop of links) for every file a command names, a file that
// the kernel makes up as an output, and an output link that the kernel
// would not follow under fs.protected_symlinks. Each ends with the
// run-time error report and the system's reason, and nothing changes.
// In-process on the test machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/entry.h"
#include "platform/posix/link_following.h"
#include "platform/posix/sys_calls.h"
#include "platform/testing/test_machine.h"
#include "support/case_names.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zobrix::testing {
namespace {

// The files every case starts with: an image, one with a wrong checksum,
// a patch and an older output.
struct Files {
  TempDir dir;
  std::string image = TitledRom("SPECIAL");
  std::string wrong = [] {
    std::string bytes = TitledRom("SPECIAL");
    bytes[0x14E] = static_cast<char>(bytes[0x14E] ^ 1);
    return bytes;
  }();
  std::string patch = std::string("PATCH") + '\0' + '\x01' + '\x50' + '\0' + '\x01' + "zEOF";

  Files() {
    WriteFile(dir.File("game.gb"), image);
    WriteFile(dir.File("wrong.gb"), wrong);
    WriteFile(dir.File("fix.ips"), patch);
    WriteFile(dir.File("out.gb"), "older output");
  }
  // Every file as it was, and nothing beside them.
  void ExpectUnchanged(const std::string& label) const {
    EXPECT_EQ(ReadFile(dir.File("game.gb")), image) << label;
    EXPECT_EQ(ReadFile(dir.File("wrong.gb")), wrong) << label;
    EXPECT_EQ(ReadFile(dir.File("fix.ips")), patch) << label;
    EXPECT_EQ(ReadFile(dir.File("out.gb")), "older output") << label;
  }
};

using Args = std::vector<std::string>;

// One place where a command takes a path: the run's arguments for a path
// x there, and the file of Files that x is meant to name.
struct PathUse {
  const char* name;
  std::vector<std::string> (*arguments)(const std::string& x, const TempDir& d);
  const char* names;  // empty: the folder itself
};

const PathUse PathUses[] = {
    {"Information",
     [](const std::string& x, const TempDir&) {
       return Args{"i", x};
     },
     "game.gb"},
    {"Remove",
     [](const std::string& x, const TempDir&) {
       return Args{"r", x};
     },
     "game.gb"},
    {"Add",
     [](const std::string& x, const TempDir&) {
       return Args{"a", x};
     },
     "game.gb"},
    {"Checksum",
     [](const std::string& x, const TempDir&) {
       return Args{"c", x};
     },
     "wrong.gb"},
    {"Rename",
     [](const std::string& x, const TempDir&) {
       return Args{"e", x};
     },
     "game.gb"},
    {"PatchFile",
     [](const std::string& x, const TempDir& d) {
       return Args{"p", x, d.File("game.gb")};
     },
     "fix.ips"},
    {"PatchedRom",
     [](const std::string& x, const TempDir& d) {
       return Args{"p", d.File("fix.ips"), x};
     },
     "game.gb"},
    {"PatchOutput",
     [](const std::string& x, const TempDir& d) {
       return Args{"p", d.File("fix.ips"), d.File("game.gb"), x};
     },
     "out.gb"},
    {"ChecksumOutput",
     [](const std::string& x, const TempDir& d) {
       return Args{"c", d.File("wrong.gb"), x};
     },
     "out.gb"},
    {"ListingFolder",
     [](const std::string& x, const TempDir&) {
       return Args{"l", x};
     },
     ""},
};

// A path the system refuses to take, to the file a use names, and the
// reason the system gives.
struct UnusablePath {
  const char* name;
  std::string (*make)(const TempDir& d, const std::string& file);
  const char* reason;
  friend void PrintTo(const UnusablePath& p, std::ostream* out) { *out << p.name; }
};

const UnusablePath UnusablePaths[] = {
    // 4,600 bytes of "/." in front of an existing file: over the 4,096
    // bytes the system takes.
    {"LongerThanThePathLimit",
     [](const TempDir& d, const std::string& file) {
       std::string path = d.path();
       while (path.size() < 4600) path += "/.";
       return file.empty() ? path : path + "/" + file;
     },
     "File name too long"},
    {"LoopOfLinks",
     [](const TempDir& d, const std::string&) {
       ::symlink(d.File("loop-b").c_str(), d.File("loop-a").c_str());
       ::symlink(d.File("loop-a").c_str(), d.File("loop-b").c_str());
       return d.File("loop-a");
     },
     "Too many levels of symbolic links"},
    {"LoopOfLinksInTheFolder",
     [](const TempDir& d, const std::string& file) {
       ::symlink(d.File("loop-b").c_str(), d.File("loop-a").c_str());
       ::symlink(d.File("loop-a").c_str(), d.File("loop-b").c_str());
       return file.empty() ? d.File("loop-a") : d.File("loop-a/" + file);
     },
     "Too many levels of symbolic links"},
};

class UnusablePathTest : public ::testing::TestWithParam<UnusablePath> {};

// Never the file-not-found screen for a file that may well exist, never a
// listing that finds nothing: run-time error 3 (path not found).
TEST_P(UnusablePathTest, EveryPathACommandTakesEndsWithPathNotFound) {
  for (const PathUse& use : PathUses) {
    Files files;
    TempDir here;  // where the listing would go
    ScopedChdir in(here.path());
    const std::string path = GetParam().make(files.dir, use.names);
    const std::vector<std::string> before = ListDirectory(files.dir.path());
    TestMachine m(use.arguments(path, files.dir));
    m.PushKeys("NEW\r");
    EXPECT_EQ(RunZobrix(m), 3) << use.name;
    const std::string& report = m.RuntimeErrorReport();
    EXPECT_EQ(report.substr(0, 2), "3 ") << use.name;
    EXPECT_TRUE(report.ends_with(std::string(": ") + GetParam().reason))
        << use.name << ": " << report;
    files.ExpectUnchanged(use.name);
    EXPECT_EQ(ListDirectory(files.dir.path()), before) << use.name;
    EXPECT_TRUE(ListDirectory(here.path()).empty()) << use.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UnusablePathTest, ::testing::ValuesIn(UnusablePaths),
                         NameOfParam{});

// Files that the kernel makes up: "regular" by their status, but no file a
// commit can replace. Named as the output of p and c, they are refused as
// /dev/null is; the kernel's file keeps what it held.
TEST(ReliabilityKernelFileTest, OutputMadeUpByTheKernelIsNotARegularFile) {
  const std::string own_name = ReadFile("/proc/self/comm");
  for (const char* kernel_file : {"/proc/self/comm", "/proc/sys/vm/drop_caches", "link"}) {
    for (const PathUse& use : PathUses) {
      if (std::string_view(use.names) != "out.gb") continue;
      Files files;
      std::string output = kernel_file;
      if (output == "link") {
        output = files.dir.File("comm.gb");
        ASSERT_EQ(::symlink("/proc/self/comm", output.c_str()), 0);
      }
      const std::vector<std::string> before = ListDirectory(files.dir.path());
      TestMachine m(use.arguments(output, files.dir));
      EXPECT_EQ(RunZobrix(m), 5) << use.name << " " << kernel_file;
      EXPECT_EQ(m.RuntimeErrorReport(), "5 " + output + ": not a regular file") << use.name;
      files.ExpectUnchanged(use.name);
      EXPECT_EQ(ListDirectory(files.dir.path()), before) << use.name;
      EXPECT_EQ(ReadFile("/proc/self/comm"), own_name);
    }
  }
}

// A descriptor's link in /proc to a file that has been deleted: the kernel
// reaches the file, but no name leads there. It is refused; no file named
// after the link's text ("... (deleted)") is made beside where it was.
TEST(ReliabilityKernelFileTest, OutputLinkToADeletedFileIsRefused) {
  for (const PathUse& use : PathUses) {
    if (std::string_view(use.names) != "out.gb") continue;
    Files files;
    const int fd = ::open(files.dir.File("gone.gb").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::unlink(files.dir.File("gone.gb").c_str()), 0);
    const std::string output = "/proc/self/fd/" + std::to_string(fd);
    const std::vector<std::string> before = ListDirectory(files.dir.path());
    TestMachine m(use.arguments(output, files.dir));
    EXPECT_EQ(RunZobrix(m), 5) << use.name;
    EXPECT_EQ(m.RuntimeErrorReport(), "5 " + output + ": the link leads to a file without a name")
        << use.name;
    files.ExpectUnchanged(use.name);
    EXPECT_EQ(ListDirectory(files.dir.path()), before) << use.name;
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 0) << use.name;
    ::close(fd);
  }
}

// The kernel with fs.protected_symlinks as a test chooses it: its setting
// reads as given, and every call that would follow the one link it
// refuses fails with EACCES, as the kernel's do; calls that look at the
// link itself (lstat, readlink) work.
class ProtectedSymlinks : public posix::SysCalls {
 public:
  ProtectedSymlinks(const TempDir& dir, bool on, std::string refused_link)
      : setting_(dir.File("protected_symlinks")), refused_link_(std::move(refused_link)) {
    WriteFile(setting_, on ? "1\n" : "0\n");
  }
  int Open(const char* path, int flags, mode_t mode) override {
    if (std::string_view(path) == posix::ProtectedSymlinksSetting) {
      return posix::SysCalls::Open(setting_.c_str(), flags, mode);
    }
    if (Refused(path) && !(flags & O_NOFOLLOW)) return Refuse();
    return posix::SysCalls::Open(path, flags, mode);
  }
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    if (dir_fd == AT_FDCWD && Refused(path) && !(flags & O_NOFOLLOW)) return Refuse();
    return posix::SysCalls::OpenAt(dir_fd, path, flags, mode);
  }
  int Stat(const char* path, struct stat* st) override {
    return Refused(path) ? Refuse() : posix::SysCalls::Stat(path, st);
  }
  int FstatAt(int dir_fd, const char* path, struct stat* st, int flags) override {
    if (dir_fd == AT_FDCWD && Refused(path) && !(flags & AT_SYMLINK_NOFOLLOW)) return Refuse();
    return posix::SysCalls::FstatAt(dir_fd, path, st, flags);
  }

 private:
  bool Refused(const char* path) const { return !refused_link_.empty() && path == refused_link_; }
  static int Refuse() {
    errno = EACCES;
    return -1;
  }
  std::string setting_;
  std::string refused_link_;
};

// An output link in a directory that others may write, and whether the
// kernel follows it: with the setting on, another user's link in a sticky
// world-writable directory is followed only when the directory's owner owns
// it too; root is bound like anybody.
struct OutputLinkCase {
  const char* name;
  mode_t directory_mode;
  bool directory_of_the_other_user;
  bool link_of_the_other_user;
  bool protected_symlinks;
  bool kernel_follows;
  friend void PrintTo(const OutputLinkCase& c, std::ostream* out) { *out << c.name; }
};

class ProtectedOutputLinkTest : public ::testing::TestWithParam<OutputLinkCase> {};

TEST_P(ProtectedOutputLinkTest, LinkIsFollowedOnlyWhereTheKernelFollowsIt) {
  const OutputLinkCase& c = GetParam();
  const std::optional<uid_t> other = UnprivilegedUser();
  if (::geteuid() != 0 || !other) {
    GTEST_SKIP() << "needs root and a second user to give a link and a folder another owner";
  }
  for (const PathUse& use : PathUses) {
    if (std::string_view(use.names) != "out.gb") continue;
    Files files;
    const std::string shared = files.dir.File("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    const std::string link = shared + "/out.gb";
    ASSERT_EQ(::symlink(files.dir.File("out.gb").c_str(), link.c_str()), 0);
    if (c.link_of_the_other_user) {
      ASSERT_EQ(::lchown(link.c_str(), *other, *other), 0);
    }
    if (c.directory_of_the_other_user) {
      ASSERT_EQ(::chown(shared.c_str(), *other, *other), 0);
    }
    ASSERT_EQ(::chmod(shared.c_str(), c.directory_mode), 0);
    ProtectedSymlinks kernel(files.dir, c.protected_symlinks, c.kernel_follows ? "" : link);
    TestMachine m(use.arguments(link, files.dir), kernel);
    const int code = RunZobrix(m);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << use.name << ": the link was replaced";
    EXPECT_EQ(ListDirectory(shared), std::vector<std::string>{"out.gb"}) << use.name;
    if (c.kernel_follows) {
      EXPECT_EQ(code, 0) << use.name << ": " << m.RuntimeErrorReport();
      EXPECT_NE(ReadFile(files.dir.File("out.gb")), "older output") << use.name;
    } else {
      EXPECT_EQ(code, 5) << use.name;
      EXPECT_EQ(m.RuntimeErrorReport(), "5 " + link + ": Permission denied") << use.name;
      files.ExpectUnchanged(use.name);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProtectedOutputLinkTest,
    ::testing::Values(
        OutputLinkCase{"OtherUsersLinkInAStickySharedFolder", 01777, false, true, true, false},
        OutputLinkCase{"TheSameWithTheSettingOff", 01777, false, true, false, true},
        OutputLinkCase{"OwnLinkInAStickySharedFolder", 01777, false, false, true, true},
        OutputLinkCase{"LinkOfTheFoldersOwner", 01777, true, true, true, true},
        OutputLinkCase{"SharedFolderWithoutTheStickyBit", 0777, false, true, true, true},
        OutputLinkCase{"StickyFolderOthersMayNotWrite", 01775, false, true, true, true}),
    NameOfParam{});

}  // namespace
}  // namespace zobrix::testing
