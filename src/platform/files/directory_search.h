// One directory search: the names or entries that a DOS pattern matches, in
// byte order of their names, and the files found opened in the directory
// that the search read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/file.h"
#include "platform/files/file_types.h"

namespace zobrix {

// How a search takes the last component of its path: as a DOS pattern, or
// literally ('*' and '?' are then part of a host name).
enum class NameMatch : bool { Pattern, Literal };

// Not empty, "." or "..": asked of every name a search reads.
bool IsEntryName(std::string_view name);
// Where the last component of a pattern starts: after its last separator
// (any of separators), else after the drive of a DOS path.
std::size_t NameStart(std::string_view pattern, std::string_view separators);
// DOS reports hidden and system files and directories only to a search
// whose mask asks for them.
bool PassesSearchMask(std::uint8_t attribute_byte, std::uint8_t mask);

// What one look at a file found: its size when it was opened, and how
// many of its first bytes were read (none when the size was not wanted).
struct FileHead {
  std::uint64_t size = 0;
  std::uint32_t length = 0;
};
// Whether a file of this size is to be read at all.
using WantedSize = bool (*)(std::uint64_t size);

// The host's side of a search. Every read looks at the directory afresh.
class SearchedDirectory {
 public:
  virtual ~SearchedDirectory() = default;
  // Each matching name, in the directory's own order; the host mostly
  // answers from the directory alone, without looking at each file.
  virtual void VisitNames(const std::function<void(std::string&& name)>& visit) = 0;
  // Each match with its size, attributes and stamp, in any order.
  virtual std::vector<DirEntry> ReadEntries() = 0;
  // A quiet open for reading of a name that a read found: in the very
  // directory that read, where the host could keep it open.
  virtual std::optional<File> TryOpenRead(const std::string& name) = 0;
  // The same open, then the size and, when wanted, one read of the file's
  // first bytes into buffer, and the file closed again: a head for each of
  // many files without a File for each (nothing for anything but a
  // regular file). Through TryOpenRead unless the host does better.
  virtual std::optional<FileHead> ReadHead(const std::string& name, std::span<std::uint8_t> buffer,
                                           WantedSize wanted);
};

class DirectorySearch {
 public:
  explicit DirectorySearch(std::unique_ptr<SearchedDirectory> directory)
      : directory_(std::move(directory)) {}

  // The names of the matches, in byte order.
  std::vector<std::string> Names();
  // How many names there are, without keeping them.
  std::size_t Count();
  // The matches with size, attributes and stamp, in byte order of names.
  std::vector<DirEntry> Entries();
  // The first entry, or nothing: for a literal search, the entry of the
  // one name it looks for.
  std::optional<DirEntry> FirstEntry();
  // Quiet open of a name found (nothing for anything but a regular file).
  std::optional<File> TryOpenRead(const std::string& name) { return directory_->TryOpenRead(name); }
  // One look at the head of a name found (see SearchedDirectory).
  std::optional<FileHead> ReadHead(const std::string& name, std::span<std::uint8_t> buffer,
                                   WantedSize wanted) {
    return directory_->ReadHead(name, buffer, wanted);
  }

 private:
  std::unique_ptr<SearchedDirectory> directory_;
};

}  // namespace zobrix
