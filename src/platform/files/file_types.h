// The value types of files: attributes, stamps and directory entries.
#pragma once

#include <cstdint>
#include <string>

namespace zobrix {

// DOS attribute bits.
namespace attribute {
constexpr std::uint8_t ReadOnly = 0x01;
constexpr std::uint8_t Hidden = 0x02;
constexpr std::uint8_t System = 0x04;
constexpr std::uint8_t Directory = 0x10;
constexpr std::uint8_t Archive = 0x20;
constexpr std::uint8_t PlainFiles = 0x20;  // search mask: regular files that are not hidden
constexpr std::uint8_t AnyEntry = 0x3F;    // search mask: every kind of entry
}  // namespace attribute

// The attribute byte of a file together with the host permission bits
// behind it, so that attributes saved and later restored give the file its
// exact permissions back. host_mode 0 means "derive from the byte".
struct Attributes {
  std::uint8_t byte = 0;
  std::uint32_t host_mode = 0;
};

// What the host knows of a file's identity and last change: two equal
// known stamps are the same file, unchanged as far as the host can tell
// (same device, serial number, size, modification and status-change
// times). An unknown stamp equals nothing.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  bool known() const { return size >= 0; }
  bool SameAs(const FileStamp& other) const {
    return known() && device == other.device && inode == other.inode && size == other.size &&
           modified_ns == other.modified_ns && changed_ns == other.changed_ns;
  }
  // The same file with the same bytes as far as the host can tell: a file
  // that another run replaced under its name still holds the bytes it had
  // (only its status-change time moves).
  bool SameContentAs(const FileStamp& other) const {
    return known() && other.known() && device == other.device && inode == other.inode &&
           size == other.size && modified_ns == other.modified_ns;
  }
};

// One match of a directory search.
struct DirEntry {
  std::string name;  // as the host names it, without directory
  std::uint32_t size = 0;
  Attributes attributes;
  FileStamp stamp;  // of the file the name stood for when it was found
};

}  // namespace zobrix
