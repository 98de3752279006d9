// The small value types that the DOS-like services hand to the program.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zobrix {

// DOS error numbers named by the run-time error report; each is also the
// exit code of a run that ends with that report.
enum class DosError : int {
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  DiskReadError = 100,
  DiskWriteError = 101,
  FileNotOpen = 103,
  DiskWriteProtected = 150,
};

// The DOS wording of an error number, e.g. "access denied".
std::string_view DescribeDosError(DosError error);

// A failing file operation that the program does not test quietly. It
// unwinds to the entry, which restores the terminal and prints the report.
class IoError : public std::runtime_error {
 public:
  IoError(DosError error, std::string path, std::string host_reason);
  DosError error() const { return error_; }
  const std::string& path() const { return path_; }
  const std::string& host_reason() const { return host_reason_; }

 private:
  DosError error_;
  std::string path_;
  std::string host_reason_;
};

// DOS attribute bits.
namespace attribute {
constexpr std::uint8_t ReadOnly = 0x01;
constexpr std::uint8_t Hidden = 0x02;
constexpr std::uint8_t System = 0x04;
constexpr std::uint8_t VolumeLabel = 0x08;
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
};

// One match of a directory search.
struct DirEntry {
  std::string name;  // as the host names it, without directory
  std::uint32_t size = 0;
  Attributes attributes;
  FileStamp stamp;  // of the file the name stood for when it was found
};

// One key as DOS delivers it: a character, or an extended key (a zero byte
// followed by the scan code).
struct Key {
  bool extended = false;
  std::uint8_t code = 0;  // the character, or the scan code of an extended key
  friend bool operator==(const Key&, const Key&) = default;
};

namespace keys {
constexpr std::uint8_t Backspace = 0x08;
constexpr std::uint8_t Enter = 0x0D;
constexpr std::uint8_t Escape = 0x1B;
constexpr std::uint8_t CtrlBackspace = 0x7F;
}  // namespace keys

namespace scan {
constexpr std::uint8_t F1 = 0x3B;  // F1 to F10 are 3Bh to 44h
constexpr std::uint8_t F10 = 0x44;
constexpr std::uint8_t Home = 0x47;
constexpr std::uint8_t Up = 0x48;
constexpr std::uint8_t PageUp = 0x49;
constexpr std::uint8_t Left = 0x4B;
constexpr std::uint8_t Right = 0x4D;
constexpr std::uint8_t End = 0x4F;
constexpr std::uint8_t Down = 0x50;
constexpr std::uint8_t PageDown = 0x51;
constexpr std::uint8_t Insert = 0x52;
constexpr std::uint8_t Delete = 0x53;
// A key that no command takes: unknown sequences and non-ASCII characters.
constexpr std::uint8_t Unknown = 0x00;
}  // namespace scan

constexpr Key CharKey(std::uint8_t c) {
  return Key{false, c};
}
constexpr Key ExtendedKey(std::uint8_t scan_code) {
  return Key{true, scan_code};
}

}  // namespace zobrix
