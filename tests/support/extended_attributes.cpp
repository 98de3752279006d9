// Extended attributes and ACL bytes for the tests.
#include "support/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>

namespace zobrix::testing {

namespace {

// Builds ACL attribute values byte by byte and reads or sets a file's extended attributes through
// the Linux calls. Numbers are split by shifts, lowest byte first, so the host's byte order does
// not matter: 2 in four bytes becomes 02 00 00 00.
void AppendLittleEndian(std::string& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string AclBytes(const std::vector<AclEntry>& entries) {
  std::string bytes;
  AppendLittleEndian(bytes, 2, 4);
  for (const AclEntry& entry : entries) {
    AppendLittleEndian(bytes, entry.tag, 2);
    AppendLittleEndian(bytes, entry.permissions, 2);
    AppendLittleEndian(bytes, entry.id, 4);
  }
  return bytes;
}

std::map<std::string, std::string> ExtendedAttributes(const std::string& path) {
  std::map<std::string, std::string> attributes;
  std::string names(65536, '\0');
  const ssize_t listed = ::listxattr(path.c_str(), names.data(), names.size());
  // A failed listing and a file without attributes both give an empty map.
  if (listed <= 0) return attributes;
  names.resize(static_cast<std::size_t>(listed));
  for (std::size_t at = 0; at < names.size();) {
    // The names lie back to back, each ended by a zero byte, which the + 1 below steps over.
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    std::string value(65536, '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    // An unreadable attribute is left out, not stored as empty.
    if (got < 0) continue;
    value.resize(static_cast<std::size_t>(got));
    attributes[name] = value;
  }
  return attributes;
}

bool SetExtendedAttribute(const std::string& path, const std::string& name,
                          const std::string& value) {
  // Flags of 0 create the attribute or replace an existing one.
  return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

}  // namespace zobrix::testing
