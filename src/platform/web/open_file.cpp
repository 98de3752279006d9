// Open files in the browser: reads of slices, writes through the stream.
#include "platform/web/open_file.h"

#include <functional>
#include <utility>

#include "platform/dos/dos_errors.h"

namespace zobrix::web {

namespace {

// Carries an open file's operations over to host calls that know the file by a numeric id. The
// object keeps the position itself and passes it with each read, write and truncation, so a seek
// costs no host call. Negative results become IoError through ThrowWebError. What was learned at
// opening keeps answering for attributes, and for the size of a file opened to read. Closing goes
// through CloseAs, which gives up the id.
constexpr const char* BrowserRefusedReason = "the browser refused the file operation";

// The browser reports nothing further about why a file operation failed.
std::string ReasonOf(DosError error) {
  switch (error) {
    case DosError::AccessDenied:
      return "the browser gives no permission to write this file";
    case DosError::FileNotFound:
    case DosError::PathNotFound:
      return "no such file or folder";
    default:
      return BrowserRefusedReason;
  }
}

// Looks at the last path component only: in "docs/.rc" the slash is at 4 and the name starts at 5
// with a dot, so it is hidden. A path ending in a slash has no name there and is not.
bool IsHiddenName(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return start < host_path.size() && host_path[start] == '.';
}

}  // namespace

FileStamp StampOf(const WebFilePlace& place, const EntryInfo& info) {
  if (info.kind == EntryKind::Missing) return FileStamp{};
  FileStamp stamp;
  // One is added so that the first root does not give device 0.
  stamp.device = static_cast<std::uint64_t>(place.root) + 1;
  stamp.inode = std::hash<std::string>{}(place.host_path);
  stamp.size = static_cast<std::int64_t>(info.size);
  // Milliseconds to nanoseconds: 1500 becomes 1500000000.
  stamp.modified_ns = info.modified_ms * 1000000;
  stamp.changed_ns = stamp.modified_ns;
  return stamp;
}

Attributes AttributesOf(const EntryInfo& info, const std::string& host_path) {
  Attributes attributes;
  if (info.kind == EntryKind::File) attributes.byte |= attribute::Archive;
  if (info.kind == EntryKind::Folder) attributes.byte |= attribute::Directory;
  if (!info.writable) attributes.byte |= attribute::ReadOnly;
  if (IsHiddenName(host_path)) attributes.byte |= attribute::Hidden;
  return attributes;
}

void ThrowWebError(int result, const std::string& path) {
  const auto error = static_cast<DosError>(-result);
  throw IoError(error, path, ReasonOf(error));
}

WebOpenFile::WebOpenFile(int id, std::string path, WebFilePlace place, const EntryInfo& info,
                         OpenKind kind)
    : id_(id), path_(std::move(path)), place_(std::move(place)), info_(info), kind_(kind) {}

WebOpenFile::~WebOpenFile() {
  CloseAs(false);
}

std::uint32_t WebOpenFile::Read(void* buffer, std::uint32_t count) {
  if (id_ <= 0) throw IoError(DosError::FileNotOpen, path_, "the file is closed");
  const int result = ReadHostFile(id_, position_, buffer, count);
  if (result < 0) ThrowWebError(result, path_);
  // Moves by what was really read, so a short read leaves the position right after its last byte.
  position_ += static_cast<std::uint32_t>(result);
  return static_cast<std::uint32_t>(result);
}

void WebOpenFile::Write(const void* data, std::uint32_t count) {
  if (kind_ == OpenKind::Read)
    throw IoError(DosError::AccessDenied, path_, ReasonOf(DosError::AccessDenied));
  const int result = WriteHostFile(id_, position_, data, count);
  // Only -5 keeps its own code; every other failure is reported as 101.
  if (result < 0) ThrowWebError(result == -5 ? result : -101, path_);
  position_ += static_cast<std::uint32_t>(result);
}

std::uint32_t WebOpenFile::Size() {
  return kind_ == OpenKind::Read ? static_cast<std::uint32_t>(info_.size) : HostFileSize(id_);
}

void WebOpenFile::Truncate() {
  const int result = kind_ == OpenKind::Read ? -5 : TruncateHostFile(id_, position_);
  if (result < 0) ThrowWebError(-101, path_);
}

FileStamp WebOpenFile::StampNow() const {
  if (kind_ != OpenKind::Read) return FileStamp{};
  EntryInfo now;
  // Asks the host afresh instead of using info_, so a change since opening shows in the stamp.
  if (StatHostPath(place_.root, place_.host_path, now) != 0) return FileStamp{};
  return StampOf(place_, now);
}

Attributes WebOpenFile::CurrentAttributes() const {
  return AttributesOf(info_, place_.host_path);
}

bool WebOpenFile::ChangeAttributes(const Attributes& attributes) {
  // The browser keeps no attributes: only what the file already has holds.
  return (attributes.byte & attribute::ReadOnly) ==
         (CurrentAttributes().byte & attribute::ReadOnly);
}

void WebOpenFile::Close() {
  const int result = CloseAs(false);
  if (result < 0) ThrowWebError(-101, path_);
}

int WebOpenFile::CloseAs(bool commit) {
  if (id_ <= 0) return 0;
  const int id = id_;
  // Cleared before the host call, so a later Close or the destructor finds nothing left to close,
  // even when this close fails.
  id_ = 0;
  return CloseHostFile(id, commit);
}

}  // namespace zobrix::web
