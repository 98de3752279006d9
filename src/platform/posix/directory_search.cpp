// Directory searches on POSIX: readdir, the entry kinds, stats relative to
// the directory read, and opens in it.
#include "platform/posix/directory_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "platform/dos/dos_pattern.h"
#include "platform/posix/file_system.h"
#include "platform/posix/support.h"
#include "platform/posix/work_directory.h"

namespace zobrix::posix {

namespace {

// Other host kinds than files and directories count as system files.
std::uint8_t KindBits(bool regular, bool directory) {
  if (regular) return 0;
  return directory ? attribute::Directory : attribute::System;
}

// The entry of a name found in the directory open as dir_fd (AT_FDCWD:
// name is a host path); nothing when the mask leaves it out. A symbolic
// link counts as what it points to; a dangling one is nothing.
std::optional<DirEntry> MakeEntryAt(SysCalls& sys, int dir_fd, const std::string& host_path,
                                    const std::string& name, std::uint8_t mask) {
  if (!IsEntryName(name)) return std::nullopt;
  struct stat st;
  if (sys.FstatAt(dir_fd, host_path.c_str(), &st, 0) != 0) return std::nullopt;
  DirEntry entry;
  entry.name = name;
  entry.attributes = posix::AttributesOf(st, name);
  const std::uint8_t kind = KindBits(S_ISREG(st.st_mode), S_ISDIR(st.st_mode));
  if (!PassesSearchMask(entry.attributes.byte | kind, mask)) return std::nullopt;
  if (S_ISREG(st.st_mode)) {
    entry.size = static_cast<std::uint32_t>(
        std::min<off_t>(st.st_size, std::numeric_limits<std::uint32_t>::max()));
  }
  entry.stamp = posix::StampOfStatus(st);
  return entry;
}

// Whether a names-only search must look at an entry to know whether it
// matches: links count as what they point to, and some file systems do
// not tell an entry's kind.
bool KindNeedsALook(unsigned char type) {
  return type == DT_LNK || type == DT_UNKNOWN;
}

// The mask's decision from the kind that the directory tells.
bool KindPassesMask(unsigned char type, const std::string& name, std::uint8_t mask) {
  const std::uint8_t hidden = posix::IsHiddenName(name) ? attribute::Hidden : 0;
  return PassesSearchMask(hidden | KindBits(type == DT_REG, type == DT_DIR), mask);
}

}  // namespace

PosixSearchedDirectory::PosixSearchedDirectory(PosixFileSystem& files, std::string pattern,
                                               std::uint8_t mask, NameMatch match)
    : files_(files), pattern_(std::move(pattern)), mask_(mask), match_(match) {
  // Only '/' separates in a host name, which may hold a backslash.
  prefix_ = pattern_.substr(0, NameStart(pattern_, IsDosPath(pattern_) ? "/\\" : "/"));
}

PosixSearchedDirectory::SplitPattern PosixSearchedDirectory::Split() const {
  SplitPattern parts;
  parts.dos = IsDosPath(pattern_);
  const std::size_t start = parts.dos ? 2 : 0;
  const bool split = prefix_.size() > start;
  parts.name = pattern_.substr(prefix_.size());
  const std::string directory_text = pattern_.substr(0, split ? prefix_.size() - 1 : start);
  if (parts.dos) {
    DriveTable& drives = files_.drives();
    parts.directory =
        drives.ToHostPath(directory_text.size() == 2 ? directory_text + "\\" : directory_text);
    if (PosixFileSystem::IsOnWorkDrive(pattern_)) {
      EnsureWorkDirectory(drives.WorkDirectory(), files_.sys());
    }
  } else {
    parts.directory = !directory_text.empty() ? directory_text : (split ? "/" : ".");
  }
  return parts;
}

template <typename Found>
void PosixSearchedDirectory::ReadDirectory(const SplitPattern& parts, const Found& found) {
  SysCalls& sys = files_.sys();
  KeptDirectory stream(sys.OpenDir(parts.directory.c_str()));
  DIR* dir = stream.get();
  if (dir == nullptr) {
    const int error = errno;
    posix::ThrowIfOutOfDescriptors(error, pattern_, parts.directory);
    posix::ThrowIfPathUnusable(error, parts.directory);
    return;  // no directory, no match
  }
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (!MatchesDosPattern(parts.name, name)) continue;
    found(::dirfd(dir), std::move(name), entry->d_type);
  }
  // Host directories only: DOS paths keep their own name rules.
  if (!parts.dos) kept_ = std::move(stream);
}

template <typename Found, typename FoundOne>
bool PosixSearchedDirectory::Search(const Found& found, const FoundOne& found_one) {
  kept_.reset();
  try {
    const SplitPattern parts = Split();
    if (parts.directory.empty()) return true;
    // A pattern without wildcards, or a literal search, looks at its one name.
    if (match_ == NameMatch::Literal || !HasWildcards(parts.name)) {
      if (parts.name.empty()) return true;
      const std::string host = parts.dos ? files_.HostPath(pattern_) : pattern_;
      auto entry = MakeEntryAt(files_.sys(), AT_FDCWD, host, parts.name, mask_);
      if (entry) found_one(std::move(*entry));
      return true;
    }
    ReadDirectory(parts, found);
  } catch (const IoError& error) {
    RethrowIfOutOfFiles(error);
    posix::RethrowIfPathUnusable(error);
    return false;  // no directory, no match
  }
  return true;
}

std::vector<DirEntry> PosixSearchedDirectory::ReadEntries() {
  std::vector<DirEntry> entries;
  const auto keep = [&entries](DirEntry&& entry) { entries.push_back(std::move(entry)); };
  SysCalls& sys = files_.sys();
  const bool read = Search(
      [&](int dir_fd, std::string&& name, unsigned char) {
        if (auto entry = MakeEntryAt(sys, dir_fd, name, name, mask_)) keep(std::move(*entry));
      },
      keep);
  if (!read) entries.clear();
  return entries;
}

void PosixSearchedDirectory::VisitNames(const std::function<void(std::string&& name)>& visit) {
  SysCalls& sys = files_.sys();
  Search(
      [&](int dir_fd, std::string&& name, unsigned char type) {
        if (!IsEntryName(name)) return;
        const bool matches = KindNeedsALook(type)
                                 ? MakeEntryAt(sys, dir_fd, name, name, mask_).has_value()
                                 : KindPassesMask(type, name, mask_);
        if (matches) visit(std::move(name));
      },
      [&visit](DirEntry&& entry) { visit(std::move(entry.name)); });
}

std::optional<File> PosixSearchedDirectory::TryOpenRead(const std::string& name) {
  return files_.TryOpenReadAt(kept_ ? ::dirfd(kept_.get()) : -1, name, prefix_ + name);
}

std::optional<FileHead> PosixSearchedDirectory::ReadHead(const std::string& name,
                                                         std::span<std::uint8_t> buffer,
                                                         WantedSize wanted) {
  // Names that are no plain name in the directory go the way of any open.
  if (!kept_ || !IsEntryName(name) || name.find('/') != std::string::npos) {
    return SearchedDirectory::ReadHead(name, buffer, wanted);
  }
  return files_.ReadHeadAt(::dirfd(kept_.get()), name, prefix_, buffer, wanted);
}

}  // namespace zobrix::posix
