// Test helpers for what a file carries besides its content: its extended
// attributes, and POSIX ACLs written as the bytes of their attribute.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zobrix::testing {

// The attribute that holds a file's POSIX ACL on Linux.
inline const std::string AccessAclAttribute = "system.posix_acl_access";
inline const std::string DefaultAclAttribute = "system.posix_acl_default";

// One ACL entry: its tag, its permissions (4 read, 2 write, 1 execute) and,
// for a named user or group, the id.
struct AclEntry {
  enum Tag : std::uint16_t {
    UserObj = 0x01,
    User = 0x02,
    GroupObj = 0x04,
    Group = 0x08,
    Mask = 0x10,
    Other = 0x20
  };
  static constexpr std::uint32_t NoId = 0xFFFFFFFF;
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id = NoId;
};

// The attribute's bytes for an ACL: version 2, then each entry as tag,
// permissions (16 bits each) and id (32 bits), little-endian. Entries go in
// the order the kernel keeps: owner, named users, group, named groups,
// mask, other.
std::string AclBytes(const std::vector<AclEntry>& entries);

// Every extended attribute of a file that this process can see, by name.
std::map<std::string, std::string> ExtendedAttributes(const std::string& path);
// Sets one attribute; false (and errno) when the system refuses it.
bool SetExtendedAttribute(const std::string& path, const std::string& name,
                          const std::string& value);

}  // namespace zobrix::testing
