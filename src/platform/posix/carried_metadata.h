// What a replacement carries over from the file it replaces: owner, group,
// every extended attribute (POSIX ACLs included) and the file flags that
// describe how the file is kept.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_errors.h"

namespace zobrix::posix {

class SysCalls;

struct ExtendedAttribute {
  std::string name;  // with its namespace: "user.comment", "system.posix_acl_access"
  std::string value;
};

struct CarriedMetadata {
  uid_t owner = 0;
  gid_t group = 0;
  std::vector<ExtendedAttribute> attributes;  // every one this run can see
  int file_flags = 0;                         // those of chattr(1) that a rewrite keeps
};

// Throws IoError(AccessDenied) when the replacement open as temp_fd, with
// no byte in it yet, cannot get the owner and group of `replaced`: it has
// others, and only root may give a file to another user, anybody else only
// to a group it belongs to.
void RequireOwnershipKept(SysCalls& sys, const std::string& program_path, int temp_fd,
                          const struct stat& replaced);

// Reads what the file at host_path (no symbolic link) carries. It must still
// be the file that `replaced` describes, and every attribute must be
// readable (one that cannot be read cannot be kept): otherwise throws
// IoError, before the replacement has begun.
CarriedMetadata ReadCarriedMetadata(SysCalls& sys, const std::string& program_path,
                                    const std::string& host_path, const struct stat& replaced);

// Gives the replacement open as fd the carried owner, group, extended
// attributes and file flags, and takes away what it got from its directory
// alone (an inherited default ACL, an inherited flag). A security.*
// attribute that the system refuses is left to the system, which labels a
// new file itself. A flag that the file system refuses is left off and the
// commit goes on. The permission bits are the
// caller's to set afterwards, since setting an ACL changes them. Returns
// the error that stops the commit.
std::optional<IoError> GiveCarriedMetadata(SysCalls& sys, int fd, const std::string& program_path,
                                           const CarriedMetadata& carried);

}  // namespace zobrix::posix
