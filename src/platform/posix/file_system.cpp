// The DOS file services on POSIX: open, create, replace, delete, attributes.
#include "platform/posix/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/dos/dos_pattern.h"
#include "platform/posix/directory_search.h"
#include "platform/posix/file_system_kinds.h"
#include "platform/posix/input_lock.h"
#include "platform/posix/link_following.h"
#include "platform/posix/open_file.h"
#include "platform/posix/replacement.h"
#include "platform/posix/support.h"
#include "platform/posix/work_directory.h"

namespace zobrix::posix {

namespace {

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
  return S_ISREG(st.st_mode) && !IsReadOnlyMode(st.st_mode);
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
  if (sys.Fstat(fd, &st) != 0) {
    const int error = errno;
    sys.Close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// A file read through its descriptor, with its stamp as it was opened.
// O_NONBLOCK changes nothing for a regular file: it may stay set.
File ReadOnlyFile(SysCalls& sys, int fd, const struct stat& st, const std::string& path) {
  File file(path, std::make_unique<PosixOpenFile>(fd, path, sys, FileAccess::ReadOnly));
  file.RememberOpenedFile(StampOfStatus(st));
  return file;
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
  return ReadOnlyFile(sys, fd, st, path);
}

void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

PosixFileSystem::PosixFileSystem(DriveTable& drives, SysCalls& sys)
    : drives_(drives), sys_(sys), work_files_(drives.WorkDirectory(), sys) {}

PosixFileSystem::PosixFileSystem(std::unique_ptr<DriveTable> drives, SysCalls& sys)
    : owned_drives_(std::move(drives)),
      drives_(*owned_drives_),
      sys_(sys),
      work_files_(drives_.WorkDirectory(), sys) {}

PosixFileSystem::~PosixFileSystem() = default;

bool PosixFileSystem::IsOnWorkDrive(const std::string& path) {
  return IsDosPath(path) && UpperCaseLetter(path[0]) == 'C';
}

std::string PosixFileSystem::HostPath(const std::string& path) {
  if (!IsDosPath(path)) return path;
  if (IsOnWorkDrive(path)) {
    try {
      WorkDirectoryUsable();
      // The work file in the root of the work drive is one of this run's
      // own; any other name there is the file it names.
      std::string_view rest = std::string_view(path).substr(2);
      while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
      if (IsWorkFileDosName(rest)) return work_files_.HostPathOfWorkFile();
    } catch (const IoError& error) {
      // Reported under the name the program knows.
      throw IoError(error.error(), path, error.host_reason());
    }
  }
  std::string host = drives_.ToHostPath(path);
  if (host.empty()) throw IoError(DosError::PathNotFound, path, "no such drive");
  return host;
}

std::string PosixFileSystem::HostFileOf(const std::string& path) {
  if (!IsDosPath(path)) return {};
  try {
    return HostPath(path);
  } catch (const IoError&) {
    return {};  // the drive itself failed: the DOS name is all there is
  }
}

std::optional<File> PosixFileSystem::TryOpenRead(const std::string& path) {
  int fd = -1;
  return TryOpenRead(path, fd);
}

std::optional<File> PosixFileSystem::TryOpenRead(const std::string& path, int& fd) {
  if (path.empty()) return std::nullopt;
  std::string host;
  try {
    host = HostPath(path);
  } catch (const IoError& error) {
    RethrowIfOutOfFiles(error);
    return std::nullopt;
  }
  struct stat st;
  const bool no_follow = IsOnWorkDrive(path);
  fd = OpenExistingFile(sys_, host, no_follow, st);
  if (fd < 0) {
    const int error = errno;
    ThrowIfOutOfDescriptors(error, path, host);
    // Refused to follow, a link on the work drive is no file of the run's.
    if (!(no_follow && error == ELOOP)) ThrowIfPathUnusable(error, path);
  }
  return RegularFileOrNothing(sys_, fd, st, path);
}

std::optional<File> PosixFileSystem::TryOpenReadAt(int dir_fd, const std::string& name,
                                                   const std::string& path) {
  if (dir_fd < 0 || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string::npos) {
    return TryOpenRead(path);
  }
  struct stat st;
  const int fd = OpenExistingFile(sys_, name, false, st, dir_fd);
  if (fd < 0) ThrowIfOutOfDescriptors(errno, path, name);
  return RegularFileOrNothing(sys_, fd, st, path);
}

std::optional<FileHead> PosixFileSystem::ReadHeadAt(int dir_fd, const std::string& name,
                                                    std::string_view prefix,
                                                    std::span<std::uint8_t> buffer,
                                                    WantedSize wanted) {
  struct stat st;
  const int fd = OpenExistingFile(sys_, name, false, st, dir_fd);
  if (fd < 0) {
    const int error = errno;
    ThrowIfOutOfDescriptors(error, std::string(prefix) + name, name);
    return std::nullopt;
  }
  // Closed however this returns (read only: a close has nothing to report).
  const auto close = [this](const int* open) { sys_.Close(*open); };
  const std::unique_ptr<const int, decltype(close)> closed(&fd, close);
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  FileHead head;
  head.size = static_cast<std::uint64_t>(st.st_size);
  if (!wanted(head.size)) return head;
  while (head.length < buffer.size()) {
    const ssize_t got = sys_.Read(fd, buffer.data() + head.length, buffer.size() - head.length);
    if (got < 0) {
      const int error = errno;
      const std::string path = std::string(prefix) + name;
      ThrowHostError(error, Operation::Read, path, path);
    }
    if (got == 0) break;
    head.length += static_cast<std::uint32_t>(got);
  }
  return head;
}

File PosixFileSystem::OpenRead(const std::string& path) {
  const std::string host = HostPath(path);
  struct stat st;
  const int fd = OpenExistingFile(sys_, host, IsOnWorkDrive(path), st);
  if (fd < 0) ThrowHostError(errno, Operation::Open, path, host);
  if (!S_ISREG(st.st_mode)) {
    sys_.Close(fd);
    ThrowAccessDenied(path, RefusalFor(st));
  }
  return ReadOnlyFile(sys_, fd, st, path);
}

File PosixFileSystem::Create(const std::string& path) {
  const bool work_drive = IsOnWorkDrive(path);
  if (work_drive) {
    try {
      PrepareReplacements();
    } catch (const IoError& error) {
      throw IoError(error.error(), path, error.host_reason());
    }
  }
  const std::string host = HostPath(path);
  struct stat st;
  // A file created anew is never written through a symbolic link: a link
  // planted under its name (the listing file's, say) would make the
  // program overwrite whatever the link points to.
  const int found = sys_.Lstat(host.c_str(), &st);
  if (found == 0 && S_ISLNK(st.st_mode) && !work_drive) {
    throw IoError(DosError::AccessDenied, path, "a symbolic link is not written through");
  }
  if (found == 0 && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode)))) {
    ThrowAccessDenied(path, RefusalFor(st));
  }
  int fd = -1;
  if (work_drive) {
    // A fresh file of our own, so that nothing planted under the name (a
    // link, a file of another user) is ever written through.
    if (found == 0 && sys_.Unlink(host.c_str()) != 0 && errno != ENOENT) {
      ThrowHostError(errno, Operation::Delete, path, host);
    }
    fd = sys_.Open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } else {
    fd = sys_.Open(host.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC,
                   0666);
  }
  if (fd < 0) ThrowHostError(errno, Operation::Create, path, host);
  ClearNonBlocking(fd);
  return File(path, std::make_unique<PosixOpenFile>(fd, path, sys_, FileAccess::Writable));
}

ReplacementFile PosixFileSystem::CreateReplacement(const std::string& path,
                                                   ReadOnlyDestination read_only, LinkRule links) {
  const std::string host = HostPath(path);
  try {
    PrepareReplacements();
  } catch (const IoError& error) {
    throw IoError(error.error(), path, error.host_reason());
  }
  if (host.empty() || LastComponent(host).empty()) {
    ThrowHostError(ENOENT, Operation::Create, path, host);
  }
  struct stat st;
  if (links == LinkRule::Refuse && sys_.Lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    ThrowAccessDenied(path, "a symbolic link is not written through");
  }
  // A link is followed to the file it points to, which is replaced in its
  // own directory; the link stays as it is.
  const std::string destination =
      IsOnWorkDrive(path) ? host : ResolveSymbolicLinks(sys_, path, host);
  std::optional<struct stat> replaced;
  const bool replace_read_only = read_only == ReadOnlyDestination::Replace;
  if (sys_.Stat(destination.c_str(), &st) == 0) {
    const bool read_only_file = S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode);
    if (!MayBeReplaced(st) && !(read_only_file && replace_read_only)) {
      ThrowAccessDenied(path, RefusalFor(st));
    }
    if (LiesOnKernelFileSystem(destination)) ThrowAccessDenied(path, "not a regular file");
    replaced = st;
  } else if (errno != ENOENT) {
    ThrowHostError(errno, Operation::Create, path, destination);
  } else if (destination != host && sys_.Stat(host.c_str(), &st) == 0) {
    // The kernel reaches a file that no name leads to: a link in /proc
    // such as /dev/stdout's to a pipe, or to a deleted file.
    ThrowAccessDenied(
        path, S_ISREG(st.st_mode) ? "the link leads to a file without a name" : RefusalFor(st));
  }
  return OpenReplacementFile(sys_, path, destination, replaced, replace_read_only, &work_files_);
}

void PosixFileSystem::PrepareReplacements() {
  MakeWorkDirectory();
  work_files_.HoldLock();
}

void PosixFileSystem::MakeWorkDirectory() {
  if (work_directory_made_) return;
  EnsureWorkDirectory(drives_.WorkDirectory(), sys_);
  work_directory_made_ = true;
}

bool PosixFileSystem::WorkDirectoryUsable() {
  return work_directory_made_ || CheckWorkDirectoryIfPresent(drives_.WorkDirectory(), sys_);
}

void PosixFileSystem::Delete(const std::string& path) {
  const std::string host = HostPath(path);
  struct stat st;
  if (sys_.Lstat(host.c_str(), &st) != 0) {
    ThrowHostError(errno, Operation::Delete, path, host);
  }
  if (S_ISDIR(st.st_mode)) ThrowAccessDenied(path, RefusalFor(st));
  struct stat target;
  const struct stat& checked =
      (S_ISLNK(st.st_mode) && sys_.Stat(host.c_str(), &target) == 0) ? target : st;
  if (S_ISREG(checked.st_mode) && IsReadOnlyMode(checked.st_mode)) {
    ThrowAccessDenied(path, RefusalFor(checked));
  }
  if (sys_.Unlink(host.c_str()) != 0) ThrowHostError(errno, Operation::Delete, path, host);
}

std::optional<Attributes> PosixFileSystem::GetAttributes(const std::string& path) {
  try {
    const std::string host = HostPath(path);
    struct stat st;
    if (sys_.Stat(host.c_str(), &st) != 0) return std::nullopt;
    return AttributesOf(st, LastComponent(host));
  } catch (const IoError& error) {
    RethrowIfOutOfFiles(error);
    return std::nullopt;
  }
}

bool PosixFileSystem::SetAttributes(const std::string& path, Attributes attributes) {
  try {
    const std::string host = HostPath(path);
    struct stat st;
    if (IsOnWorkDrive(path) && (sys_.Lstat(host.c_str(), &st) != 0 || S_ISLNK(st.st_mode))) {
      return false;
    }
    if (sys_.Stat(host.c_str(), &st) != 0) return false;
    const mode_t mode = ModeForAttributes(st.st_mode, attributes);
    if (mode == (st.st_mode & 07777)) return true;
    return sys_.Chmod(host.c_str(), mode) == 0;
  } catch (const IoError& error) {
    RethrowIfOutOfFiles(error);
    return false;
  }
}

DirectorySearch PosixFileSystem::SearchDirectory(const std::string& pattern, std::uint8_t mask,
                                                 NameMatch match) {
  return DirectorySearch(std::make_unique<PosixSearchedDirectory>(*this, pattern, mask, match));
}

std::string PosixFileSystem::CurrentDirectory() {
  return WorkingDirectory();
}

std::string PosixFileSystem::ExpandPath(const std::string& path) {
  return drives_.ExpandPath(path);
}

CdromDrives PosixFileSystem::QueryCdromDrives() const {
  const char letter = drives_.CdromDriveLetter();
  if (letter == 0) return {};
  return CdromDrives{drives_.CdromDriveCount(), letter - 'A'};
}

void PosixFileSystem::DeleteAbandonedWorkFiles() {
  try {
    // What another user could have planted there is never acted on; a run
    // that never made the directory finds nothing to clean in its absence.
    if (WorkDirectoryUsable()) {
      work_files_.DeleteAbandoned();
      DeleteIdleInputLocks(sys_, drives_.WorkDirectory());
    }
  } catch (const IoError&) {
    // The clean-up is quiet: what it cannot delete now, a later run will.
  }
}

}  // namespace zobrix::posix
