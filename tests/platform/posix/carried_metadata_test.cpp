// Tests that a replacement keeps the owner, group, ACL, extended
// attributes and file flags of the file it replaces, or is refused before
// it begins.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/posix/file_system.h"
#include "support/extended_attributes.h"
#include "support/failing_sys_calls.h"
#include "support/file_mode.h"
#include "support/run_as_user.h"
#include "support/temp_dir.h"

namespace zobrix::posix {
namespace {

using testing::AccessAclAttribute;
using testing::AclBytes;
using testing::AclEntry;
using testing::ExtendedAttributes;
using testing::FileMode;
using testing::ListDirectory;
using testing::ReadFile;
using testing::RunAsUser;
using testing::SetExtendedAttribute;
using testing::TempDir;
using testing::UserIds;
using testing::WriteFile;

using Attributes = std::map<std::string, std::string>;

constexpr uid_t Daemon = 1;  // another user, whom the files are shared with or belong to
const std::string OldContent = "the old image";
const std::string NewContent = "the new image, longer than the old one";

struct stat StatusOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

// Sets every attribute; the test stops if the system refuses one.
void GiveAttributes(const std::string& path, const Attributes& attributes) {
  for (const auto& [name, value] : attributes) {
    ASSERT_TRUE(SetExtendedAttribute(path, name, value)) << name;
  }
}

// An ACL that shares the file with one named user: owner and named user
// may read and write, the group reads, others nothing (mode 0660).
std::string SharedAcl(uid_t with) {
  return AclBytes({{AclEntry::UserObj, 6},
                   {AclEntry::User, 6, with},
                   {AclEntry::GroupObj, 4},
                   {AclEntry::Mask, 6},
                   {AclEntry::Other, 0}});
}

// What a child hands back after its try: "committed", or the error.
std::string TryReplace(PosixFileSystem& files, const std::string& path) {
  try {
    ReplacementFile file = files.CreateReplacement(path);
    file.Write(NewContent);
    file.Commit(std::nullopt);
    return "committed";
  } catch (const IoError& error) {
    return std::to_string(static_cast<int>(error.error())) + ": " + error.host_reason();
  }
}

class CarriedMetadataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto nobody = testing::NobodyIds();
    if (::geteuid() != 0 || !nobody) {
      GTEST_SKIP() << "NOT RUN: these tests give files to other users and switch to the user "
                      "nobody, which needs root and a user nobody";
    }
    nobody_ = *nobody;
    ::chmod(dir_.path().c_str(), 0777);
    WriteFile(destination_, OldContent);
  }

  std::string Replace() { return TryReplace(files_, destination_); }
  std::string ReplaceAsNobody() {
    // The work directory is the running user's own, as a real run's is.
    EXPECT_EQ(::chown(work_.path().c_str(), nobody_.uid, nobody_.gid), 0);
    const auto result = RunAsUser(nobody_, [this] { return Replace(); });
    return result.value_or("the child failed");
  }

  UserIds nobody_{};
  TempDir work_;
  TempDir dir_;
  DriveTable drives_{work_.path()};
  PosixFileSystem files_{drives_};
  std::string destination_ = dir_.File("rom.gb");
};

TEST_F(CarriedMetadataTest, RootKeepsAnotherUsersOwnershipTheAclAndEveryAttribute) {
  ASSERT_EQ(::chown(destination_.c_str(), Daemon, nobody_.gid), 0);
  const Attributes carried = {{AccessAclAttribute, SharedAcl(nobody_.uid)},
                              {"user.comment", "shared with nobody"},
                              {"user.empty", ""},
                              {"user.binary", std::string("\x00\xFF\x01", 3)},
                              {"trusted.zobrix", "root's own"},
                              {"security.zobrix", "a label"}};
  GiveAttributes(destination_, carried);
  ASSERT_EQ(ExtendedAttributes(destination_), carried);

  EXPECT_EQ(Replace(), "committed");
  EXPECT_EQ(ReadFile(destination_), NewContent);
  EXPECT_EQ(ExtendedAttributes(destination_), carried);
  const struct stat st = StatusOf(destination_);
  EXPECT_EQ(st.st_uid, Daemon);
  EXPECT_EQ(st.st_gid, nobody_.gid);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

// A directory's default ACL gives a new file an ACL; a replaced file that
// had none must not gain one.
TEST_F(CarriedMetadataTest, DirectorysDefaultAclIsNotGivenToAFileThatHadNone) {
  const mode_t mode = FileMode(destination_);
  ASSERT_TRUE(SetExtendedAttribute(dir_.path(), testing::DefaultAclAttribute,
                                   AclBytes({{AclEntry::UserObj, 7},
                                             {AclEntry::User, 7, nobody_.uid},
                                             {AclEntry::GroupObj, 5},
                                             {AclEntry::Mask, 7},
                                             {AclEntry::Other, 5}})));
  WriteFile(dir_.File("new.gb"), "a new file");
  ASSERT_EQ(ExtendedAttributes(dir_.File("new.gb")).count(AccessAclAttribute), 1u);

  EXPECT_EQ(Replace(), "committed");
  EXPECT_EQ(ReadFile(destination_), NewContent);
  EXPECT_EQ(ExtendedAttributes(destination_), Attributes{});
  EXPECT_EQ(FileMode(destination_), mode);
}

// A default ACL that gives a new file's owner no write: the user's new
// file gets the old file's attributes all the same, and no ACL.
TEST_F(CarriedMetadataTest, DefaultAclWithoutOwnerWriteDoesNotStopTheAttributes) {
  ASSERT_EQ(::chown(destination_.c_str(), nobody_.uid, nobody_.gid), 0);
  ASSERT_EQ(::chmod(destination_.c_str(), 0640), 0);
  GiveAttributes(destination_, {{"user.comment", "kept"}});
  ASSERT_TRUE(SetExtendedAttribute(dir_.path(), testing::DefaultAclAttribute,
                                   AclBytes({{AclEntry::UserObj, 5},
                                             {AclEntry::User, 7, Daemon},
                                             {AclEntry::GroupObj, 5},
                                             {AclEntry::Mask, 7},
                                             {AclEntry::Other, 7}})));

  EXPECT_EQ(ReplaceAsNobody(), "committed");
  EXPECT_EQ(ReadFile(destination_), NewContent);
  EXPECT_EQ(ExtendedAttributes(destination_), (Attributes{{"user.comment", "kept"}}));
  EXPECT_EQ(FileMode(destination_), 0640u);
}

TEST_F(CarriedMetadataTest, UserKeepsTheAclAndAttributesOfItsOwnFile) {
  ASSERT_EQ(::chown(destination_.c_str(), nobody_.uid, nobody_.gid), 0);
  const Attributes carried = {{AccessAclAttribute, SharedAcl(Daemon)},
                              {"user.comment", "shared with daemon"}};
  GiveAttributes(destination_, carried);

  EXPECT_EQ(ReplaceAsNobody(), "committed");
  EXPECT_EQ(ReadFile(destination_), NewContent);
  EXPECT_EQ(ExtendedAttributes(destination_), carried);
  const struct stat st = StatusOf(destination_);
  EXPECT_EQ(st.st_uid, nobody_.uid);
  EXPECT_EQ(st.st_gid, nobody_.gid);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

// The user is not in the file's group, but the setgid directory gives a
// new file that group by itself: nothing is taken over, nothing refused.
TEST_F(CarriedMetadataTest, GroupThatTheSetgidDirectoryGivesIsKeptWithoutBeingTheUsers) {
  ASSERT_EQ(::chown(dir_.path().c_str(), 0, Daemon), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 02777), 0);
  ASSERT_EQ(::chown(destination_.c_str(), nobody_.uid, Daemon), 0);
  ASSERT_EQ(::chmod(destination_.c_str(), 0664), 0);

  EXPECT_EQ(ReplaceAsNobody(), "committed");
  EXPECT_EQ(ReadFile(destination_), NewContent);
  const struct stat st = StatusOf(destination_);
  EXPECT_EQ(st.st_uid, nobody_.uid);
  EXPECT_EQ(st.st_gid, Daemon);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// Only root may set security.* attributes of its choosing: for anybody else
// the system labels the new file, and everything else is kept.
TEST_F(CarriedMetadataTest, SecurityAttributeThatOnlyRootMaySetIsLeftToTheSystem) {
  ASSERT_EQ(::chown(destination_.c_str(), nobody_.uid, nobody_.gid), 0);
  GiveAttributes(destination_, {{"user.comment", "kept"}, {"security.zobrix", "root's label"}});

  EXPECT_EQ(ReplaceAsNobody(), "committed");
  EXPECT_EQ(ReadFile(destination_), NewContent);
  EXPECT_EQ(ExtendedAttributes(destination_), (Attributes{{"user.comment", "kept"}}));
}

// The user may write the file but not read it: its ACL is readable all the
// same and kept; a user.* attribute is not, and the replacement is refused.
TEST_F(CarriedMetadataTest, WriteOnlyFileKeepsItsAclButRefusesAnAttributeItCannotRead) {
  ASSERT_EQ(::chown(destination_.c_str(), nobody_.uid, nobody_.gid), 0);
  const std::string write_only_acl = AclBytes({{AclEntry::UserObj, 2},
                                               {AclEntry::User, 6, Daemon},
                                               {AclEntry::GroupObj, 0},
                                               {AclEntry::Mask, 6},
                                               {AclEntry::Other, 0}});
  GiveAttributes(destination_, {{AccessAclAttribute, write_only_acl}});
  EXPECT_EQ(ReplaceAsNobody(), "committed");
  EXPECT_EQ(ExtendedAttributes(destination_), (Attributes{{AccessAclAttribute, write_only_acl}}));
  EXPECT_EQ(FileMode(destination_), 0260u);

  WriteFile(destination_, OldContent);
  GiveAttributes(destination_, {{"user.comment", "unreadable to a user who cannot read"}});
  EXPECT_EQ(ReplaceAsNobody(),
            "5: the extended attribute user.comment cannot be read, so it cannot be kept");
  ::chmod(destination_.c_str(), 0600);
  EXPECT_EQ(ReadFile(destination_), OldContent);
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"rom.gb"});
}

struct OwnershipCase {
  std::string name;
  bool owned_by_daemon;   // else by nobody
  bool in_daemons_group;  // else in nobody's group
  mode_t mode;
  std::string refusal;
};

void PrintTo(const OwnershipCase& c, std::ostream* os) {
  *os << c.name;
}

class OwnershipRefusalTest : public CarriedMetadataTest,
                             public ::testing::WithParamInterface<OwnershipCase> {};

TEST_P(OwnershipRefusalTest, IsRefusedBeforeTheReplacementBegins) {
  const OwnershipCase& c = GetParam();
  const uid_t owner = c.owned_by_daemon ? Daemon : nobody_.uid;
  const gid_t group = c.in_daemons_group ? Daemon : nobody_.gid;
  ASSERT_EQ(::chown(destination_.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(destination_.c_str(), c.mode), 0);
  GiveAttributes(destination_, {{"user.comment", "the old file's"}});

  EXPECT_EQ(ReplaceAsNobody(), "5: the file's owner and group cannot be kept: " + c.refusal);
  // Where the temporary file needs a name, it is gone again.
  testing::FailingSysCalls without_tmpfile;
  without_tmpfile.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
  PosixFileSystem named_files(drives_, without_tmpfile);
  const auto named = RunAsUser(nobody_, [&] { return TryReplace(named_files, destination_); });
  EXPECT_EQ(named.value_or("the child failed"),
            "5: the file's owner and group cannot be kept: " + c.refusal);
  EXPECT_EQ(ReadFile(destination_), OldContent);
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{"rom.gb"});
  const struct stat st = StatusOf(destination_);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, c.mode);
  EXPECT_EQ(ExtendedAttributes(destination_), (Attributes{{"user.comment", "the old file's"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnershipRefusalTest,
    ::testing::Values(OwnershipCase{"AnotherUsersFileSharedWithTheGroup", true, false, 0664,
                                    "it belongs to another user"},
                      OwnershipCase{"OwnFileInAGroupTheUserIsNotIn", false, true, 0666,
                                    "its group is not one of this user's"}),
    [](const ::testing::TestParamInfo<OwnershipCase>& info) { return info.param.name; });

// The flags of chattr as a file system keeps them, one set for each file
// (by inode): a new file starts with those its directory gives, and a call
// that would change a refused flag fails whole, as the kernel's does.
class FileFlagsSysCalls : public SysCalls {
 public:
  void GiveFlags(const std::string& path, int flags) { flags_[InodeOf(path)] = flags; }
  int FlagsOf(const std::string& path) { return FlagsOfInode(InodeOf(path)); }

  int new_file_flags = 0;  // what the directory gives a new file
  int refused = 0;         // flags that the file system will not change
  int read_error = 0;      // the errno of every read of the flags; 0: none
  int sets = 0;            // calls that set flags

  int GetFileFlags(int fd, int* flags) override {
    if (read_error != 0) {
      errno = read_error;
      return -1;
    }
    *flags = FlagsOfInode(InodeOf(fd));
    return 0;
  }
  int SetFileFlags(int fd, int flags) override {
    ++sets;
    const ino_t inode = InodeOf(fd);
    if (((flags ^ FlagsOfInode(inode)) & refused) != 0) {
      errno = EOPNOTSUPP;
      return -1;
    }
    flags_[inode] = flags;
    return 0;
  }

 private:
  static ino_t InodeOf(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return st.st_ino;
  }
  static ino_t InodeOf(const std::string& path) { return StatusOf(path).st_ino; }
  int FlagsOfInode(ino_t inode) { return flags_.try_emplace(inode, new_file_flags).first->second; }

  std::map<ino_t, int> flags_;
};

struct FileFlagsCase {
  std::string name;
  int old_flags;
  int new_file_flags;  // those the directory gives
  int refused;
  int read_error;
  int expected;       // the flags of the file after the commit
  int expected_sets;  // calls that set flags
};

void PrintTo(const FileFlagsCase& c, std::ostream* os) {
  *os << c.name;
}

class CarriedFileFlagsTest : public ::testing::TestWithParam<FileFlagsCase> {};

// Every case commits: a flag is never a reason to lose the new content.
TEST_P(CarriedFileFlagsTest, CommitKeepsTheKeptFlagsAndGoesOnWhereOneIsRefused) {
  const FileFlagsCase& c = GetParam();
  TempDir work;
  TempDir dir;
  DriveTable drives(work.path());
  FileFlagsSysCalls sys;
  PosixFileSystem files(drives, sys);
  const std::string destination = dir.File("rom.gb");
  WriteFile(destination, OldContent);
  sys.GiveFlags(destination, c.old_flags);
  sys.new_file_flags = c.new_file_flags;
  sys.refused = c.refused;
  sys.read_error = c.read_error;

  EXPECT_EQ(TryReplace(files, destination), "committed");
  EXPECT_EQ(ReadFile(destination), NewContent);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"rom.gb"});
  sys.read_error = 0;
  EXPECT_EQ(sys.FlagsOf(destination), c.expected);
  EXPECT_EQ(sys.sets, c.expected_sets);
}

constexpr int Extents = FS_EXTENT_FL;  // how ext4 stores a file: the new file's own
constexpr int KeptFour = FS_NODUMP_FL | FS_NOATIME_FL | FS_NOCOW_FL | FS_SYNC_FL;

INSTANTIATE_TEST_SUITE_P(
    Cases, CarriedFileFlagsTest,
    ::testing::Values(
        FileFlagsCase{"NoDumpNoAtimeNoCowAndSyncAreCopied", Extents | KeptFour, Extents, 0, 0,
                      Extents | KeptFour, 1},
        FileFlagsCase{"CompressionHintIsCopied", FS_COMPR_FL, 0, 0, 0, FS_COMPR_FL, 1},
        FileFlagsCase{"NoCompressionHintIsCopied", FS_NOCOMP_FL, 0, 0, 0, FS_NOCOMP_FL, 1},
        FileFlagsCase{"FlagsTheDirectoryAloneGaveAreTakenAway", Extents,
                      Extents | FS_NOATIME_FL | FS_NODUMP_FL, 0, 0, Extents, 1},
        FileFlagsCase{"HowTheOldFileWasStoredIsNotCopied",
                      FS_EXTENT_FL | FS_INDEX_FL | FS_NODUMP_FL, FS_INLINE_DATA_FL, 0, 0,
                      FS_INLINE_DATA_FL | FS_NODUMP_FL, 1},
        FileFlagsCase{"SameFlagsNeedNoCall", Extents | FS_NODUMP_FL, Extents | FS_NODUMP_FL, 0, 0,
                      Extents | FS_NODUMP_FL, 0},
        // The whole set refused, then one flag at a time: C alone stays off.
        FileFlagsCase{"RefusedFlagIsLeftOffAndTheOthersKept",
                      FS_NODUMP_FL | FS_NOATIME_FL | FS_NOCOW_FL, 0, FS_NOCOW_FL, 0,
                      FS_NODUMP_FL | FS_NOATIME_FL, 4},
        FileFlagsCase{"RefusedFlagThatTheDirectoryGaveStays", 0, FS_NOATIME_FL, FS_NOATIME_FL, 0,
                      FS_NOATIME_FL, 2},
        FileFlagsCase{"FileSystemWithoutFlagsCommitsWithNone", FS_NODUMP_FL, 0, 0, ENOTTY, 0, 0}),
    [](const ::testing::TestParamInfo<FileFlagsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zobrix::posix
