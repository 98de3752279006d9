// The DOS file services on POSIX: open, create, replace, delete, search.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "platform/posix/file_replacement.h"
#include "platform/posix/posix_support.h"
#include "platform/posix/work_directory.h"

namespace zobrix {

namespace {

using posix::Operation;

constexpr int SymbolicLinkLimit = 40;
// How often a locked open starts again because the name came to name
// another file (each time another run has committed).
constexpr int LockAttempts = 1000;

char UpperCaseLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

bool HasWildcards(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

// Glob match of '*' (any run of bytes) and '?' (one byte), byte for byte.
bool MatchesGlob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // A '*' in the pattern is always a wildcard, also against a '*' in the
    // name.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// DOS rules on top of the glob: a name without a dot has an empty
// extension, so "GAME.*" and "GAME." match "GAME", and "*.*" matches every
// name.
bool MatchesDosPattern(const std::string& pattern, const std::string& name) {
  if (MatchesGlob(pattern, name)) return true;
  if (name.find('.') != std::string::npos) return false;
  std::string_view stem = pattern;
  if (stem.ends_with(".*")) {
    stem.remove_suffix(2);
  } else if (stem.ends_with('.')) {
    stem.remove_suffix(1);
  } else {
    return false;
  }
  return MatchesGlob(stem, name);
}

// DOS reports hidden files, directories and other kinds of entry only to a
// search whose mask asks for them; other host kinds count as system files.
bool PassesMask(const struct stat& st, const Attributes& attributes, std::uint8_t mask) {
  if ((attributes.byte & attribute::Hidden) && !(mask & attribute::Hidden)) return false;
  if (S_ISREG(st.st_mode)) return true;
  if (S_ISDIR(st.st_mode)) return (mask & attribute::Directory) != 0;
  return (mask & attribute::System) != 0;
}

FileStamp StampOf(const struct stat& st) {
  return StampOfStatus(st);
}

// The entry for a name from the file's status; nothing when the mask
// leaves it out.
std::optional<DirEntry> EntryFromStatus(const struct stat& st, const std::string& name,
                                        std::uint8_t mask) {
  DirEntry entry;
  entry.name = name;
  entry.attributes = posix::AttributesOf(st, name);
  if (!PassesMask(st, entry.attributes, mask)) return std::nullopt;
  if (S_ISREG(st.st_mode)) {
    entry.size = static_cast<std::uint32_t>(
        std::min<off_t>(st.st_size, std::numeric_limits<std::uint32_t>::max()));
  }
  entry.stamp = StampOf(st);
  return entry;
}

std::optional<DirEntry> MakeEntry(const std::string& host_path, const std::string& name,
                                  std::uint8_t mask) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  struct stat st;
  // A symbolic link counts as what it points to; a dangling one is nothing.
  if (::stat(host_path.c_str(), &st) != 0) return std::nullopt;
  return EntryFromStatus(st, name, mask);
}

// The same for a name found in the directory open as dir_fd: the look is
// relative to it, so the directory's path is not walked again.
std::optional<DirEntry> MakeEntryAt(int dir_fd, const std::string& name, std::uint8_t mask) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, 0) != 0) return std::nullopt;
  return EntryFromStatus(st, name, mask);
}

// Whether a names-only search must look at an entry to know whether it
// matches: links count as what they point to, and some file systems do
// not tell an entry's kind.
bool KindNeedsALook(unsigned char type) {
  return type == DT_LNK || type == DT_UNKNOWN;
}

// The decision of PassesMask from the kind that the directory tells.
bool KindPassesMask(unsigned char type, const std::string& name, std::uint8_t mask) {
  if (posix::IsHiddenName(name) && !(mask & attribute::Hidden)) return false;
  if (type == DT_REG) return true;
  if (type == DT_DIR) return (mask & attribute::Directory) != 0;
  return (mask & attribute::System) != 0;
}

// The directory of a finished search, kept open beyond the search (not
// open if even that fails: the files are then opened by their paths).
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

// A directory stream, closed when it goes out of scope.
struct CloseDirectoryStream {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirectoryStream = std::unique_ptr<DIR, CloseDirectoryStream>;

DirectoryStream OpenDirectoryStream(const std::string& host_directory) {
  return DirectoryStream(::opendir(host_directory.c_str()));
}

OpenDirectory KeepDirectory(DIR* dir) {
  return OpenDirectory(::fcntl(::dirfd(dir), F_DUPFD_CLOEXEC, 0));
}

std::string JoinHostPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The file a chain of symbolic links ends at; it need not exist yet.
std::string ResolveSymbolicLinks(const std::string& program_path, const std::string& host_path) {
  std::string path = host_path;
  for (int hop = 0; hop < SymbolicLinkLimit; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) posix::ThrowHostError(errno, Operation::Create, program_path, path);
    target.resize(static_cast<std::size_t>(length));
    path = target[0] == '/' ? target : JoinHostPath(posix::ParentDirectory(path), target);
  }
  posix::ThrowHostError(ELOOP, Operation::Create, program_path, host_path);
}

[[noreturn]] void ThrowAccessDenied(const std::string& program_path, const char* reason) {
  throw IoError(DosError::AccessDenied, program_path, reason);
}

const char* RefusalFor(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return "the file is read-only";
}

// Every new content goes to a regular file that anybody may write.
bool MayBeReplaced(const struct stat& st) {
  return S_ISREG(st.st_mode) && !posix::IsReadOnlyMode(st.st_mode);
}

// Opens are never blocked by a FIFO or a device; a file is only a file.
// dir_fd: where a relative host path is looked up (AT_FDCWD: as usual).
int OpenExistingFile(SysCalls& sys, const std::string& host_path, bool no_follow, struct stat& st,
                     int dir_fd = AT_FDCWD) {
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (no_follow) flags |= O_NOFOLLOW;
  const int fd = dir_fd == AT_FDCWD ? sys.Open(host_path.c_str(), flags, 0)
                                    : sys.OpenAt(dir_fd, host_path.c_str(), flags, 0);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    sys.Close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// A quiet open's result: the file, if the open worked and found a regular
// file (anything else is closed again).
std::optional<File> RegularFileOrNothing(SysCalls& sys, int fd, const struct stat& st,
                                         const std::string& path) {
  if (fd < 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) {
    sys.Close(fd);
    return std::nullopt;
  }
  // O_NONBLOCK changes nothing for a regular file: it may stay set.
  File file(fd, path, &sys, FileAccess::ReadOnly);
  file.RememberOpenedFile(StampOf(st));
  return file;
}

// Out of descriptors, a quiet test cannot know whether a file is there:
// the run ends with the report (too many open files) instead of taking
// the file for missing.
bool IsOutOfDescriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

void ThrowIfOutOfDescriptors(int error, const std::string& program_path,
                             const std::string& host_path) {
  if (IsOutOfDescriptors(error))
    posix::ThrowHostError(error, Operation::Open, program_path, host_path);
}

void RethrowIfOutOfDescriptors(const IoError& error) {
  if (error.error() == DosError::TooManyOpenFiles) throw error;
}

void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

FileSystem::FileSystem(DriveTable& drives, SysCalls& sys)
    : drives_(drives), sys_(sys), work_files_(drives.WorkDirectory(), sys) {}

bool FileSystem::IsOnWorkDrive(const std::string& path) const {
  return DriveTable::IsDosPath(path) && UpperCaseLetter(path[0]) == 'C';
}

std::string FileSystem::HostPath(const std::string& path) {
  if (!DriveTable::IsDosPath(path)) return path;
  if (IsOnWorkDrive(path)) {
    try {
      EnsureWorkDirectory(drives_.WorkDirectory(), sys_);
      // The work file in the root of the work drive is one of this run's
      // own; any other name there is the file it names.
      std::string_view rest = std::string_view(path).substr(2);
      while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
      if (WorkFiles::IsWorkFileName(rest)) return work_files_.HostPathOfWorkFile();
    } catch (const IoError& error) {
      // Reported under the name the program knows.
      throw IoError(error.error(), path, error.host_reason());
    }
  }
  std::string host = drives_.ToHostPath(path);
  if (host.empty()) throw IoError(DosError::PathNotFound, path, "no such drive");
  return host;
}

std::optional<File> FileSystem::TryOpenRead(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::string host;
  try {
    host = HostPath(path);
  } catch (const IoError& error) {
    RethrowIfOutOfDescriptors(error);
    return std::nullopt;
  }
  struct stat st;
  const int fd = OpenExistingFile(sys_, host, IsOnWorkDrive(path), st);
  if (fd < 0) ThrowIfOutOfDescriptors(errno, path, host);
  return RegularFileOrNothing(sys_, fd, st, path);
}

std::optional<File> FileSystem::TryOpenReadIn(const OpenDirectory& directory,
                                              const std::string& name, const std::string& path) {
  if (!directory.IsOpen() || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string::npos) {
    return TryOpenRead(path);
  }
  struct stat st;
  const int fd = OpenExistingFile(sys_, name, false, st, directory.fd());
  if (fd < 0) ThrowIfOutOfDescriptors(errno, path, name);
  return RegularFileOrNothing(sys_, fd, st, path);
}

std::optional<File> FileSystem::TryOpenLocked(const std::string& path, LockWait wait) {
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    std::optional<File> file = TryOpenRead(path);
    if (!file) return file;
    const LockResult locked = file->LockExclusive(wait);
    if (locked == LockResult::Busy) throw IoError(DosError::AccessDenied, path, FileInUseReason);
    // The run before may have replaced the file while this one waited: the
    // lock counts only on the file that the name still names.
    const FileStamp held = file->StampNow();
    struct stat named;
    const std::string host = HostPath(path);
    if (::stat(host.c_str(), &named) == 0 && held.known() &&
        held.device == static_cast<std::uint64_t>(named.st_dev) &&
        held.inode == static_cast<std::uint64_t>(named.st_ino)) {
      // The run starts from the file as it is now that it holds it.
      file->RememberOpenedFile(held);
      return file;
    }
  }
  throw IoError(DosError::DiskReadError, path, FileChangedReason);
}

File FileSystem::OpenRead(const std::string& path) {
  const std::string host = HostPath(path);
  struct stat st;
  const int fd = OpenExistingFile(sys_, host, IsOnWorkDrive(path), st);
  if (fd < 0) posix::ThrowHostError(errno, Operation::Open, path, host);
  if (!S_ISREG(st.st_mode)) {
    sys_.Close(fd);
    ThrowAccessDenied(path, RefusalFor(st));
  }
  // O_NONBLOCK changes nothing for a regular file: it may stay set.
  File file(fd, path, &sys_, FileAccess::ReadOnly);
  file.RememberOpenedFile(StampOf(st));
  return file;
}

File FileSystem::Create(const std::string& path) {
  const std::string host = HostPath(path);
  const bool work_drive = IsOnWorkDrive(path);
  struct stat st;
  // A file created anew is never written through a symbolic link: a link
  // planted under its name (the listing file's, say) would make the
  // program overwrite whatever the link points to.
  const int found = ::lstat(host.c_str(), &st);
  if (found == 0 && S_ISLNK(st.st_mode) && !work_drive) {
    throw IoError(DosError::AccessDenied, path, "a symbolic link is not written through");
  }
  if (found == 0) {
    if (S_ISDIR(st.st_mode)) ThrowAccessDenied(path, RefusalFor(st));
    if (S_ISREG(st.st_mode) && posix::IsReadOnlyMode(st.st_mode)) {
      ThrowAccessDenied(path, RefusalFor(st));
    }
  }
  int fd = -1;
  if (work_drive) {
    // A fresh file of our own, so that nothing planted under the name (a
    // link, a file of another user) is ever written through.
    if (found == 0 && sys_.Unlink(host.c_str()) != 0 && errno != ENOENT) {
      posix::ThrowHostError(errno, Operation::Delete, path, host);
    }
    fd = sys_.Open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } else {
    fd = sys_.Open(host.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC,
                   0666);
  }
  if (fd < 0) posix::ThrowHostError(errno, Operation::Create, path, host);
  ClearNonBlocking(fd);
  return File(fd, path, &sys_, FileAccess::Writable);
}

File FileSystem::CreateReplacement(const std::string& path, ReadOnlyDestination read_only,
                                   LinkRule links) {
  const std::string host = HostPath(path);
  try {
    PrepareReplacements();
  } catch (const IoError& error) {
    throw IoError(error.error(), path, error.host_reason());
  }
  if (host.empty() || posix::LastComponent(host).empty()) {
    posix::ThrowHostError(ENOENT, Operation::Create, path, host);
  }
  struct stat st;
  if (links == LinkRule::Refuse && ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    ThrowAccessDenied(path, "a symbolic link is not written through");
  }
  // A link is followed to the file it points to, which is replaced in its
  // own directory; the link stays as it is.
  const std::string destination = IsOnWorkDrive(path) ? host : ResolveSymbolicLinks(path, host);
  std::optional<struct stat> replaced;
  const bool replace_read_only = read_only == ReadOnlyDestination::Replace;
  if (::stat(destination.c_str(), &st) == 0) {
    const bool read_only_file = S_ISREG(st.st_mode) && posix::IsReadOnlyMode(st.st_mode);
    if (!MayBeReplaced(st) && !(read_only_file && replace_read_only)) {
      ThrowAccessDenied(path, RefusalFor(st));
    }
    replaced = st;
  } else if (errno != ENOENT) {
    posix::ThrowHostError(errno, Operation::Create, path, destination);
  }
  return OpenReplacementFile(sys_, path, destination, replaced, replace_read_only, &work_files_);
}

void FileSystem::PrepareReplacements() {
  EnsureWorkDirectory(drives_.WorkDirectory(), sys_);
  work_files_.HoldLock();
}

void FileSystem::Delete(const std::string& path) {
  const std::string host = HostPath(path);
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) posix::ThrowHostError(errno, Operation::Delete, path, host);
  if (S_ISDIR(st.st_mode)) ThrowAccessDenied(path, RefusalFor(st));
  struct stat target;
  const struct stat& checked =
      (S_ISLNK(st.st_mode) && ::stat(host.c_str(), &target) == 0) ? target : st;
  if (S_ISREG(checked.st_mode) && posix::IsReadOnlyMode(checked.st_mode)) {
    ThrowAccessDenied(path, RefusalFor(checked));
  }
  if (sys_.Unlink(host.c_str()) != 0) posix::ThrowHostError(errno, Operation::Delete, path, host);
}

std::optional<Attributes> FileSystem::GetAttributes(const std::string& path) {
  try {
    const std::string host = HostPath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return std::nullopt;
    return posix::AttributesOf(st, posix::LastComponent(host));
  } catch (const IoError& error) {
    RethrowIfOutOfDescriptors(error);
    return std::nullopt;
  }
}

bool FileSystem::SetAttributes(const std::string& path, Attributes attributes) {
  try {
    const std::string host = HostPath(path);
    struct stat st;
    if (IsOnWorkDrive(path) && (::lstat(host.c_str(), &st) != 0 || S_ISLNK(st.st_mode))) {
      return false;
    }
    if (::stat(host.c_str(), &st) != 0) return false;
    const mode_t mode = posix::ModeForAttributes(st.st_mode, attributes);
    if (mode == (st.st_mode & 07777)) return true;
    return ::chmod(host.c_str(), mode) == 0;
  } catch (const IoError& error) {
    RethrowIfOutOfDescriptors(error);
    return false;
  }
}

FileSystem::SplitPattern FileSystem::Split(const std::string& pattern) {
  SplitPattern parts;
  parts.dos = DriveTable::IsDosPath(pattern);
  // A host name may hold a backslash: only '/' separates there.
  const auto separates = [&parts](char c) { return parts.dos ? IsSeparator(c) : c == '/'; };
  const std::size_t start = parts.dos ? 2 : 0;
  std::size_t split = std::string::npos;
  for (std::size_t i = pattern.size(); i > start; --i) {
    if (separates(pattern[i - 1])) {
      split = i - 1;
      break;
    }
  }
  parts.name = split == std::string::npos ? pattern.substr(start) : pattern.substr(split + 1);
  const std::string directory_text =
      split == std::string::npos ? pattern.substr(0, start) : pattern.substr(0, split);
  if (parts.dos) {
    parts.directory =
        drives_.ToHostPath(directory_text.size() == 2 ? directory_text + "\\" : directory_text);
    if (IsOnWorkDrive(pattern)) EnsureWorkDirectory(drives_.WorkDirectory(), sys_);
  } else {
    parts.directory =
        !directory_text.empty() ? directory_text : (split != std::string::npos ? "/" : ".");
  }
  return parts;
}

std::optional<DirEntry> FileSystem::FindEntry(const std::string& path, std::uint8_t mask) {
  try {
    const SplitPattern parts = Split(path);
    if (parts.directory.empty() || parts.name.empty()) return std::nullopt;
    const std::string host = parts.dos ? HostPath(path) : path;
    return MakeEntry(host, parts.name, mask);
  } catch (const IoError& error) {
    RethrowIfOutOfDescriptors(error);
    return std::nullopt;
  }
}

std::vector<DirEntry> FileSystem::FindFiles(const std::string& pattern, std::uint8_t mask,
                                            OpenDirectory* keep) {
  std::vector<DirEntry> entries;
  try {
    const SplitPattern parts = Split(pattern);
    if (parts.directory.empty()) return entries;
    if (!HasWildcards(parts.name)) {
      if (auto entry = FindEntry(pattern, mask)) entries.push_back(std::move(*entry));
      return entries;
    }
    const DirectoryStream stream = OpenDirectoryStream(parts.directory);
    DIR* dir = stream.get();
    if (dir == nullptr) {
      ThrowIfOutOfDescriptors(errno, pattern, parts.directory);
      return entries;  // no directory, no match
    }
    while (const dirent* found = ::readdir(dir)) {
      const std::string found_name = found->d_name;
      if (!MatchesDosPattern(parts.name, found_name)) continue;
      if (auto entry = MakeEntryAt(::dirfd(dir), found_name, mask)) {
        entries.push_back(std::move(*entry));
      }
    }
    if (keep != nullptr && !parts.dos) *keep = KeepDirectory(dir);
  } catch (const IoError& error) {
    RethrowIfOutOfDescriptors(error);
    return {};
  }
  // Byte order, so that a listing is the same on every machine.
  SortByName(entries, [](const DirEntry& entry) -> const std::string& { return entry.name; });
  return entries;
}

std::vector<std::string> FileSystem::FindNames(const std::string& pattern, std::uint8_t mask,
                                               OpenDirectory* keep) {
  std::vector<std::string> names;
  VisitNames(pattern, mask, keep,
             [&names](std::string&& name) { names.push_back(std::move(name)); });
  // Byte order, as FindFiles.
  SortByName(names, [](const std::string& name) -> const std::string& { return name; });
  return names;
}

std::size_t FileSystem::CountNames(const std::string& pattern, std::uint8_t mask) {
  std::size_t count = 0;
  VisitNames(pattern, mask, nullptr, [&count](std::string&&) { ++count; });
  return count;
}

void FileSystem::VisitNames(const std::string& pattern, std::uint8_t mask, OpenDirectory* keep,
                            const std::function<void(std::string&& name)>& visit) {
  try {
    const SplitPattern parts = Split(pattern);
    if (parts.directory.empty()) return;
    if (!HasWildcards(parts.name)) {
      for (DirEntry& entry : FindFiles(pattern, mask)) visit(std::move(entry.name));
      return;
    }
    const DirectoryStream stream = OpenDirectoryStream(parts.directory);
    DIR* dir = stream.get();
    if (dir == nullptr) {
      ThrowIfOutOfDescriptors(errno, pattern, parts.directory);
      return;  // no directory, no match
    }
    while (const dirent* found = ::readdir(dir)) {
      std::string name = found->d_name;
      if (name == "." || name == ".." || !MatchesDosPattern(parts.name, name)) continue;
      const bool matches = KindNeedsALook(found->d_type)
                               ? MakeEntryAt(::dirfd(dir), name, mask).has_value()
                               : KindPassesMask(found->d_type, name, mask);
      if (matches) visit(std::move(name));
    }
    if (keep != nullptr && !parts.dos) *keep = KeepDirectory(dir);
  } catch (const IoError& error) {
    RethrowIfOutOfDescriptors(error);
    // No directory, no match.
  }
}

std::string FileSystem::CurrentDirectory() {
  return posix::WorkingDirectory();
}

void FileSystem::DeleteAbandonedWorkFiles() {
  try {
    // What another user could have planted there is never acted on.
    EnsureWorkDirectory(drives_.WorkDirectory(), sys_);
    work_files_.DeleteAbandoned();
  } catch (const IoError&) {
    // The clean-up is quiet: what it cannot delete now, a later run will.
  }
}

}  // namespace zobrix
