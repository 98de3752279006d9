// Directory searches in byte order of their names.
#include "platform/files/directory_search.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/dos/dos_pattern.h"

namespace zobrix {

namespace {

// The first eight bytes of a name as one number, high byte first and
// zero-padded: two names whose numbers differ are in the byte order of
// their numbers.
std::uint64_t NamePrefix(const std::string& name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const auto byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0u;
    prefix = (prefix << 8) | byte;
  }
  return prefix;
}

// Sorts items by their names in byte order. A directory search sorts
// thousands of names: most differ within their first eight bytes, which are
// compared as one number; only names that share them are compared whole.
// The items are then moved into place along the cycles of the order, so no
// second vector of items is needed.
template <typename Item, typename NameOf>
void SortByName(std::vector<Item>& items, const NameOf& name_of) {
  struct Key {
    std::uint64_t prefix;
    std::size_t index;
  };
  std::vector<Key> keys(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keys[i] = {NamePrefix(name_of(items[i])), i};
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return name_of(items[a.index]) < name_of(items[b.index]);
  });
  // Position p gets the item now at keys[p].index.
  for (std::size_t start = 0; start < keys.size(); ++start) {
    if (keys[start].index == start) continue;
    Item held = std::move(items[start]);
    std::size_t position = start;
    while (true) {
      const std::size_t from = keys[position].index;
      keys[position].index = position;
      if (from == start) {
        items[position] = std::move(held);
        break;
      }
      items[position] = std::move(items[from]);
      position = from;
    }
  }
}

}  // namespace

bool IsEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != "..";
}

std::size_t NameStart(std::string_view pattern, std::string_view separators) {
  const std::size_t start = IsDosPath(pattern) ? 2 : 0;
  const std::size_t last = pattern.find_last_of(separators);
  return last == std::string_view::npos || last < start ? start : last + 1;
}

bool PassesSearchMask(std::uint8_t attribute_byte, std::uint8_t mask) {
  const std::uint8_t asked = attribute::Hidden | attribute::System | attribute::Directory;
  return (attribute_byte & asked & ~mask) == 0;
}

std::optional<FileHead> SearchedDirectory::ReadHead(const std::string& name,
                                                    std::span<std::uint8_t> buffer,
                                                    WantedSize wanted) {
  std::optional<File> file = TryOpenRead(name);
  if (!file) return std::nullopt;
  // The size in full where the stamp knows it (it may pass 4 GiB).
  const FileStamp& stamp = file->StampAtOpen();
  FileHead head;
  head.size = stamp.known() ? static_cast<std::uint64_t>(stamp.size) : file->SizeAtOpen();
  if (wanted(head.size)) {
    head.length = file->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  }
  file->Close();
  return head;
}

std::vector<std::string> DirectorySearch::Names() {
  std::vector<std::string> names;
  directory_->VisitNames([&names](std::string&& name) { names.push_back(std::move(name)); });
  // Byte order, so that a listing is the same on every machine.
  SortByName(names, [](const std::string& name) -> const std::string& { return name; });
  return names;
}

std::size_t DirectorySearch::Count() {
  std::size_t count = 0;
  directory_->VisitNames([&count](std::string&&) { ++count; });
  return count;
}

std::vector<DirEntry> DirectorySearch::Entries() {
  std::vector<DirEntry> entries = directory_->ReadEntries();
  SortByName(entries, [](const DirEntry& entry) -> const std::string& { return entry.name; });
  return entries;
}

std::optional<DirEntry> DirectorySearch::FirstEntry() {
  std::vector<DirEntry> entries = Entries();
  if (entries.empty()) return std::nullopt;
  return std::move(entries.front());
}

}  // namespace zobrix
