// Directory searches over the browser's folder handles.
#include "platform/web/directory_search.h"

#include <limits>
#include <utility>

#include "platform/dos/dos_pattern.h"
#include "platform/web/file_system.h"

namespace zobrix::web {

namespace {

// Where the last component starts: after the last '/' (or '\' in a DOS
// path), else after a DOS path's drive.
std::size_t NameStart(const std::string& pattern) {
  // IsDosPath decides whether '\' separates here: in any other path it is an ordinary character of
  // a name.
  const bool dos = IsDosPath(pattern);
  const std::size_t start = dos ? 2 : 0;
  // The index returned is just past the separator, so directory_ keeps it and joins with a name by
  // plain concatenation. "C:\GAMES\*.TXT" gives 9, which splits into "C:\GAMES\" and "*.TXT";
  // "C:*.TXT" has no separator and gives 2.
  for (std::size_t i = pattern.size(); i > start; --i) {
    const char c = pattern[i - 1];
    if (c == '/' || (dos && c == '\\')) return i;
  }
  return start;
}

// DOS reports hidden files and folders only to a search that asks.
bool PassesMask(EntryKind kind, const Attributes& attributes, std::uint8_t mask) {
  if ((attributes.byte & attribute::Hidden) && !(mask & attribute::Hidden)) return false;
  // A folder needs the Directory bit, while a file passes without it, so asking for folders adds
  // them to the files instead of replacing them.
  if (kind == EntryKind::Folder) return (mask & attribute::Directory) != 0;
  return kind == EntryKind::File;
}

std::optional<DirEntry> EntryOf(const WebFilePlace& place, const std::string& name,
                                const EntryInfo& info, std::uint8_t mask) {
  DirEntry entry;
  entry.name = name;
  entry.attributes = AttributesOf(info, place.host_path);
  if (!PassesMask(info.kind, entry.attributes, mask)) return std::nullopt;
  if (info.kind == EntryKind::File) {
    // The size is clamped, not cut to its low 32 bits: a file of 5 GiB reports 4294967295, where a
    // bare cast would report 1 GiB.
    entry.size = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(info.size, std::numeric_limits<std::uint32_t>::max()));
  }
  entry.stamp = StampOf(place, info);
  return entry;
}

}  // namespace

WebSearchedDirectory::WebSearchedDirectory(WebFileSystem& files, const std::string& pattern,
                                           std::uint8_t mask, NameMatch match)
    : files_(files),
      directory_(pattern.substr(0, NameStart(pattern))),
      name_(pattern.substr(NameStart(pattern))),
      mask_(mask),
      match_(match) {}

std::optional<WebFilePlace> WebSearchedDirectory::FolderPlace() const {
  try {
    // PlaceOf drops the "." component, so "C:\GAMES\." becomes "GAMES" and an empty directory_
    // becomes the folder's root.
    return WebFileSystem::PlaceOf(directory_ + ".");
  } catch (const IoError&) {
    return std::nullopt;  // a drive the page does not have holds nothing
  }
}

bool WebSearchedDirectory::Matches(const std::string& name) const {
  return match_ == NameMatch::Literal ? name == name_ : MatchesDosPattern(name_, name);
}

void WebSearchedDirectory::VisitNames(const std::function<void(std::string&& name)>& visit) {
  // A literal match comes first in the test, so a name that holds wildcard characters is still
  // looked up as it stands, without a listing.
  if (match_ == NameMatch::Literal || !HasWildcards(name_)) {
    for (DirEntry& entry : ReadOneEntry()) visit(std::move(entry.name));
    return;
  }
  const std::optional<WebFilePlace> folder = FolderPlace();
  // A failed listing gives a negative count, so the loop below does not run and the search finds
  // nothing.
  const int count = folder ? ListHostFolder(folder->root, folder->host_path, false) : 0;
  for (int i = 0; i < count; ++i) {
    std::string name = ListedName(i);
    if (!Matches(name)) continue;
    EntryInfo info;
    info.kind = ListedKind(i);
    // Without details the listing gives only names and kinds, so the write permission is filled in
    // here; PassesMask reads only the hidden bit of the attributes.
    info.writable = true;
    if (PassesMask(info.kind, AttributesOf(info, name), mask_)) visit(std::move(name));
  }
}

std::vector<DirEntry> WebSearchedDirectory::ReadEntries() {
  if (match_ == NameMatch::Literal || !HasWildcards(name_)) return ReadOneEntry();
  const std::optional<WebFilePlace> folder = FolderPlace();
  const int count = folder ? ListHostFolder(folder->root, folder->host_path, true) : 0;
  std::vector<DirEntry> entries;
  for (int i = 0; i < count; ++i) {
    std::string name = ListedName(i);
    if (!Matches(name)) continue;
    // PlaceOf does not throw here: FolderPlace has already accepted the same directory, or count
    // would be 0.
    const WebFilePlace place = WebFileSystem::PlaceOf(directory_ + name);
    if (auto entry = EntryOf(place, name, ListedInfo(i), mask_)) entries.push_back(*entry);
  }
  return entries;
}

std::vector<DirEntry> WebSearchedDirectory::ReadOneEntry() {
  // A pattern that ends in a separator has an empty name and finds nothing. FolderPlace is asked
  // first because PlaceOf throws for a drive that is not there.
  if (name_.empty() || !FolderPlace()) return {};
  const WebFilePlace place = WebFileSystem::PlaceOf(directory_ + name_);
  EntryInfo info;
  if (StatHostPath(place.root, place.host_path, info) != 0) return {};
  // The entry carries the name as the pattern spells it, since no listing was read.
  std::optional<DirEntry> entry = EntryOf(place, name_, info, mask_);
  if (!entry) return {};
  return {std::move(*entry)};
}

std::optional<File> WebSearchedDirectory::TryOpenRead(const std::string& name) {
  return files_.TryOpenRead(directory_ + name);
}

std::optional<FileHead> WebSearchedDirectory::ReadHead(const std::string& name,
                                                       std::span<std::uint8_t> buffer,
                                                       WantedSize wanted) {
  const std::string path = directory_ + name;
  const WebFilePlace place = WebFileSystem::PlaceOf(path);
  FileHead head;
  const int result = ReadHostFileHead(place.root, place.host_path, buffer.data(),
                                      static_cast<std::uint32_t>(buffer.size()), head.size);
  // A missing file or folder is an ordinary answer and gives nothing; other errors throw with the
  // path.
  if (result == -2 || result == -3) return std::nullopt;
  if (result < 0) ThrowWebError(result, path);
  // The bytes come with the size; they count only where the size is wanted.
  if (wanted(head.size)) head.length = static_cast<std::uint32_t>(result);
  return head;
}

}  // namespace zobrix::web
