// Owner, group, extended attributes and file flags taken from a replaced
// file and given to its replacement.
#include "platform/posix/carried_metadata.h"

#include <fcntl.h>
#include <unistd.h>
#if !defined(__EMSCRIPTEN__)
#include <linux/fs.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/posix/support.h"
#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

namespace {

constexpr const char* AccessAclName = "system.posix_acl_access";
constexpr int SizeAttempts = 8;

// The flags of chattr(1) that a rewrite keeps: no dump (d), no access time
// (A), no copy on write (C), synchronous updates (S), compress (c) and
// do not compress (m). Immutable (i) and append only (a) refuse the
// rewrite itself; the others belong to how the file system stores this
// one file (extents, encryption, inline data) and are the new file's own.
#if defined(__EMSCRIPTEN__)
// Emscripten's file systems keep no chattr(1) flags: there are none to carry.
constexpr std::array<int, 0> KeptFileFlagBits = {};
#else
constexpr std::array<int, 6> KeptFileFlagBits = {FS_NODUMP_FL, FS_NOATIME_FL, FS_NOCOW_FL,
                                                 FS_SYNC_FL,   FS_COMPR_FL,   FS_NOCOMP_FL};
#endif

constexpr int KeptFileFlags() {
  int mask = 0;
  for (const int bit : KeptFileFlagBits) mask |= bit;
  return mask;
}

bool IsSecurityAttribute(const std::string& name) {
  return name.rfind("security.", 0) == 0;
}

bool BelongsToGroup(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Fills out with what call(buffer, size) reports, asking first for the size;
// a value that grows in between is asked for again. 0 or the errno.
template <typename Call>
int ReadSized(std::string& out, const Call& call) {
  for (int attempt = 0; attempt < SizeAttempts; ++attempt) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return errno;
    out.assign(static_cast<std::size_t>(size), '\0');
    if (size == 0) return 0;
    const ssize_t got = call(out.data(), out.size());
    if (got >= 0) {
      out.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

// The names in a list as flistxattr gives it: each ended by a zero byte.
std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find('\0', at), list.size());
    if (end > at) names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// The attributes of the file open as fd. A descriptor opened with O_PATH
// (a file this user may not read) is read through its /proc name, which
// still needs no permission for an ACL.
class AttributeSource {
 public:
  AttributeSource(SysCalls& sys, int fd, bool path_only)
      : sys_(sys), fd_(fd), proc_path_(path_only ? "/proc/self/fd/" + std::to_string(fd) : "") {}

  int List(std::string& list) const {
    return ReadSized(list, [this](char* buffer, std::size_t size) {
      return proc_path_.empty() ? sys_.Flistxattr(fd_, buffer, size)
                                : sys_.Listxattr(proc_path_.c_str(), buffer, size);
    });
  }
  int Get(const std::string& name, std::string& value) const {
    return ReadSized(value, [this, &name](char* buffer, std::size_t size) {
      return proc_path_.empty() ? sys_.Fgetxattr(fd_, name.c_str(), buffer, size)
                                : sys_.Getxattr(proc_path_.c_str(), name.c_str(), buffer, size);
    });
  }

 private:
  SysCalls& sys_;
  int fd_;
  std::string proc_path_;
};

std::vector<ExtendedAttribute> ReadAttributes(const AttributeSource& source,
                                              const std::string& program_path,
                                              const std::string& host_path) {
  std::string list;
  const int listed = source.List(list);
  // A file system without extended attributes gives its files none.
  if (listed == ENOTSUP) return {};
  if (listed != 0) ThrowHostError(listed, Operation::Read, program_path, host_path);
  std::vector<ExtendedAttribute> attributes;
  for (std::string& name : SplitNames(list)) {
    std::string value;
    const int got = source.Get(name, value);
    if (got == ENODATA) continue;  // removed since the list was read
    if (got == EACCES || got == EPERM) {
      throw IoError(DosError::AccessDenied, program_path,
                    "the extended attribute " + name + " cannot be read, so it cannot be kept");
    }
    if (got != 0) ThrowHostError(got, Operation::Read, program_path, host_path);
    attributes.push_back({std::move(name), std::move(value)});
  }
  // The ACL goes last: once it is set, its owner entry may forbid this
  // user to write the others.
  std::stable_partition(attributes.begin(), attributes.end(),
                        [](const ExtendedAttribute& a) { return a.name != AccessAclName; });
  return attributes;
}

IoError CommitFailure(int error, const std::string& program_path, const std::string& what) {
  return IoError(DosErrorFor(error, Operation::Write, program_path), program_path,
                 what + ": " + std::strerror(error));
}

IoError KeepFailure(int error, const std::string& program_path, const std::string& what) {
  return CommitFailure(error, program_path, what + " cannot be kept");
}

// Removes what the new file got from its directory and the old file does
// not carry; the system's own security labels stay.
std::optional<IoError> RemoveUncarried(SysCalls& sys, int fd, const std::string& program_path,
                                       const CarriedMetadata& carried) {
  std::string list;
  const int listed = AttributeSource(sys, fd, false).List(list);
  if (listed == ENOTSUP) return std::nullopt;
  if (listed != 0) return KeepFailure(listed, program_path, "the extended attributes");
  for (const std::string& name : SplitNames(list)) {
    const bool kept = std::any_of(carried.attributes.begin(), carried.attributes.end(),
                                  [&name](const ExtendedAttribute& a) { return a.name == name; });
    if (kept || IsSecurityAttribute(name)) continue;
    if (sys.Fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) {
      return CommitFailure(errno, program_path,
                           "the extended attribute " + name +
                               " that the directory gave the new file cannot be removed");
    }
  }
  return std::nullopt;
}

// The kept flags of the replacement open as fd made those carried, the
// others left as they are. Every flag the file system refuses (btrfs takes
// no copy on write only on an empty file; some file systems know none) is
// left off on its own, and nothing fails: a flag is a hint for backups,
// access times and storage, never the file's content or who may use it.
void GiveCarriedFileFlags(SysCalls& sys, int fd, int carried_flags) {
  int flags = 0;
  if (sys.GetFileFlags(fd, &flags) != 0) return;  // a file system without flags
  const int wanted = (flags & ~KeptFileFlags()) | (carried_flags & KeptFileFlags());
  if (wanted == flags || sys.SetFileFlags(fd, wanted) == 0) return;
  // Refused: one flag at a time, so that one refused takes no other along.
  for (const int bit : KeptFileFlagBits) {
    if ((wanted & bit) == (flags & bit)) continue;
    if (sys.SetFileFlags(fd, flags ^ bit) == 0) flags ^= bit;
  }
}

}  // namespace

void RequireOwnershipKept(SysCalls& sys, const std::string& program_path, int temp_fd,
                          const struct stat& replaced) {
  struct stat temp;
  if (sys.Fstat(temp_fd, &temp) != 0) {
    ThrowHostError(errno, Operation::Create, program_path, program_path);
  }
  // What the directory gives a new file (a setgid directory's group, the
  // owner a file system without owners reports) needs no change.
  if (temp.st_uid == replaced.st_uid && temp.st_gid == replaced.st_gid) return;
  if (::geteuid() == 0) return;
  const char* reason = nullptr;
  if (replaced.st_uid != ::geteuid()) {
    reason = "the file's owner and group cannot be kept: it belongs to another user";
  } else if (!BelongsToGroup(replaced.st_gid)) {
    reason = "the file's owner and group cannot be kept: its group is not one of this user's";
  } else {
    return;
  }
  throw IoError(DosError::AccessDenied, program_path, reason);
}

CarriedMetadata ReadCarriedMetadata(SysCalls& sys, const std::string& program_path,
                                    const std::string& host_path, const struct stat& replaced) {
  bool path_only = false;
  int fd =
      sys.Open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0 && errno == EACCES) {
    path_only = true;
    fd = sys.Open(host_path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
  }
  if (fd < 0) ThrowHostError(errno, Operation::Open, program_path, host_path);
  // Closed however this returns (read only: a close has nothing to report).
  const auto close = [&sys](const int* open) { sys.Close(*open); };
  const std::unique_ptr<const int, decltype(close)> closed(&fd, close);
  struct stat now;
  if (sys.Fstat(fd, &now) != 0) ThrowHostError(errno, Operation::Read, program_path, host_path);
  if (now.st_dev != replaced.st_dev || now.st_ino != replaced.st_ino) {
    throw IoError(DosError::AccessDenied, program_path,
                  "the file was replaced by another while it was being rewritten");
  }
  CarriedMetadata carried;
  carried.owner = replaced.st_uid;
  carried.group = replaced.st_gid;
  carried.attributes = ReadAttributes(AttributeSource(sys, fd, path_only), program_path, host_path);
  // No flags where they cannot be read (a file system without flags, a
  // descriptor opened only for its path).
  int flags = 0;
  if (!path_only && sys.GetFileFlags(fd, &flags) == 0) carried.file_flags = flags & KeptFileFlags();
  return carried;
}

std::optional<IoError> GiveCarriedMetadata(SysCalls& sys, int fd, const std::string& program_path,
                                           const CarriedMetadata& carried) {
  struct stat st;
  if (sys.Fstat(fd, &st) != 0)
    return KeepFailure(errno, program_path, "the file's owner and group");
  // Changing the owner comes first: it would drop a file capability again.
  if ((st.st_uid != carried.owner || st.st_gid != carried.group) &&
      sys.Fchown(fd, carried.owner, carried.group) != 0) {
    return KeepFailure(errno, program_path, "the file's owner and group");
  }
  if (auto failure = RemoveUncarried(sys, fd, program_path, carried)) return failure;
  // The owner may write the attributes whatever an inherited ACL allowed.
  // Only then: some file systems refuse any change of the bits.
  if (!carried.attributes.empty() && (st.st_mode & S_IWUSR) == 0 &&
      sys.Fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) {
    return KeepFailure(errno, program_path, "the extended attributes");
  }
  for (const ExtendedAttribute& attribute : carried.attributes) {
    if (sys.Fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(),
                      0) == 0) {
      continue;
    }
    if (IsSecurityAttribute(attribute.name)) continue;
    return KeepFailure(errno, program_path, "the extended attribute " + attribute.name);
  }
  GiveCarriedFileFlags(sys, fd, carried.file_flags);
  return std::nullopt;
}

}  // namespace zobrix::posix
