// Replacements on POSIX: the temporary file beside the destination, and the
// commit that puts it in the destination's place in one step.
#include "platform/posix/replacement.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/posix/signal_guard.h"

namespace zobrix::posix {

namespace {

// A replacement goes to the disk while the run writes it, each whole MiB
// as it fills, so that the flush at the commit has little left to wait for.
// Only a hint: a failure to write shows at that flush.
void StartWriteBack(int fd, off_t from, off_t to) {
// Emscripten declares sync_file_range but has none.
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(__EMSCRIPTEN__)
  constexpr off_t Step = off_t{1} << 20;
  const off_t first = from / Step * Step;
  const off_t last = to / Step * Step;
  if (last > first) {
    [[maybe_unused]] const int ignored =
        ::sync_file_range(fd, first, last - first, SYNC_FILE_RANGE_WRITE);
  }
#else
  (void)fd, (void)from, (void)to;
#endif
}

constexpr int TempNameAttempts = 16;

std::string ProcFdPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The umask without changing it, where the kernel tells it: read with
// plain calls, as a stream would first set up the C++ locale.
mode_t CurrentUmask() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // The field is among the first lines.
    char text[4096];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got > 0) {
      text[got] = '\0';
      if (const char* field = std::strstr(text, "\nUmask:")) {
        return static_cast<mode_t>(std::strtoul(field + 7, nullptr, 8) & 0777);
      }
    }
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Holds back SIGINT, SIGTERM, SIGHUP and SIGQUIT for its lifetime; a signal
// that arrives meanwhile is delivered when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &ending, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The temporary file is about to get a name: the run's record keeps it
// (so that a later run removes it after a kill) and an ending signal
// removes it. The open directory's own path is recorded: the destination's
// directory may be named relative to the working directory.
void NoteTempName(WorkFiles* record, int dir_fd, const std::string& directory,
                  const std::string& temp_name) {
  if (record != nullptr) record->NoteTemporaryFile(ProcFdPath(dir_fd), temp_name);
  NoteRemoveOnSignal(RemoveOnSignal::ReplacementFile, (directory + "/" + temp_name).c_str());
}

void ForgetTempName(WorkFiles* record) noexcept {
  ForgetRemoveOnSignal(RemoveOnSignal::ReplacementFile);
  if (record != nullptr) record->ForgetTemporaryFile();
}

// The destination's file system may not know O_TMPFILE, and linking it in
// needs /proc: without either the temporary file gets a hidden name.
int OpenUnnamedTempFile(SysCalls& sys, int dir_fd) {
  const int fd = sys.OpenAt(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::access(ProcFdPath(fd).c_str(), F_OK) != 0) {
    sys.Close(fd);
    return -1;
  }
  return fd;
}

int OpenNamedTempFile(SysCalls& sys, int dir_fd, const std::string& directory, WorkFiles* record,
                      std::string& temp_name) {
  for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
    temp_name = TemporaryFileNameOf(RandomToken());
    NoteTempName(record, dir_fd, directory, temp_name);
    const int fd = sys.OpenAt(dir_fd, temp_name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    const int error = errno;
    ForgetTempName(record);
    errno = error;
    if (error != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Opens the temporary file in the open directory: unnamed where the
// system can, else named (and recorded). Throws IoError.
int OpenTempFile(SysCalls& sys, int dir_fd, const ReplacedDestination& destination,
                 WorkFiles* record, const std::string& program_path, const std::string& host_path,
                 bool& unnamed, std::string& temp_name) {
  int fd = OpenUnnamedTempFile(sys, dir_fd);
  unnamed = fd >= 0;
  if (fd < 0) {
    try {
      fd = OpenNamedTempFile(sys, dir_fd, destination.directory, record, temp_name);
    } catch (const IoError&) {
      sys.Close(dir_fd);
      throw;
    }
  }
  if (fd < 0) {
    const int error = errno;
    sys.Close(dir_fd);
    ThrowHostError(error, Operation::Create, program_path, host_path);
  }
  return fd;
}

}  // namespace

ReplacementFile OpenReplacementFile(SysCalls& sys, const std::string& program_path,
                                    const std::string& destination_host_path,
                                    const std::optional<struct stat>& replaced,
                                    bool may_replace_read_only, WorkFiles* record) {
  ReplacedDestination destination;
  destination.directory = ParentDirectory(destination_host_path);
  destination.name = LastComponent(destination_host_path);
  destination.replaced = replaced;
  if (replaced) {
    destination.carried = ReadCarriedMetadata(sys, program_path, destination_host_path, *replaced);
  }
  // Only a new file takes its mode from the umask.
  if (!replaced) destination.new_file_mode = 0666 & ~CurrentUmask();
  destination.may_replace_read_only = may_replace_read_only;

  const int dir_fd = sys.Open(destination.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir_fd < 0) {
    ThrowHostError(errno, Operation::Create, program_path, destination_host_path);
  }
  bool unnamed = false;
  std::string temp_name;
  const int fd = OpenTempFile(sys, dir_fd, destination, record, program_path, destination_host_path,
                              unnamed, temp_name);
  ReplacementFile file(program_path, std::make_unique<PosixReplacement>(
                                         fd, dir_fd, unnamed, std::move(temp_name),
                                         std::move(destination), program_path, sys, record));
  // Refused before a byte is written; the file's end removes what exists.
  if (replaced) RequireOwnershipKept(sys, program_path, fd, *replaced);
  return file;
}

PosixReplacement::PosixReplacement(int fd, int dir_fd, bool unnamed, std::string temp_name,
                                   ReplacedDestination destination, const std::string& path,
                                   SysCalls& sys, WorkFiles* record)
    : PosixOpenFile(fd, path, sys, FileAccess::Writable),
      dir_fd_(dir_fd),
      unnamed_(unnamed),
      temp_name_(std::move(temp_name)),
      destination_(std::move(destination)),
      record_(record) {}

PosixReplacement::~PosixReplacement() {
  Discard();
}

void PosixReplacement::Discard() noexcept {
  if (dir_fd_ >= 0) {
    if (!unnamed_ && !temp_name_.empty()) {
      sys().UnlinkAt(dir_fd_, temp_name_.c_str());
      ForgetTempName(record_);
    }
    sys().Close(std::exchange(dir_fd_, -1));
  }
  CloseQuietly();
}

// Any failure before the rename leaves the destination as it was.
void PosixReplacement::Fail(int error, Operation operation) {
  Discard();
  ThrowHostError(error, operation, path(), path());
}

void PosixReplacement::PrepareContent(const std::optional<Attributes>& attributes) {
  SysCalls& sys = this->sys();
  if (sys.Fsync(fd()) != 0) Fail(errno, Operation::Write);
  const mode_t base_mode =
      destination_.replaced ? (destination_.replaced->st_mode & 07777) : destination_.new_file_mode;
  const mode_t mode = attributes ? ModeForAttributes(base_mode, *attributes) : base_mode;
  // Owner, group and extended attributes first: setting an ACL changes
  // the permission bits, which then become exactly the command's.
  if (destination_.carried) {
    if (auto refused = GiveCarriedMetadata(sys, fd(), path(), *destination_.carried)) {
      Discard();
      throw *refused;
    }
  }
  if (sys.Fchmod(fd(), mode) != 0) Fail(errno, Operation::Write);
}

bool PosixReplacement::CheckBeforeRename(const CommitCheck& check) {
  const std::string& path = this->path();
  if (const File* changed = check.ChangedSource()) {
    Discard();
    throw IoError(DosError::DiskReadError, changed->path(), FileChangedReason);
  }
  struct stat now;
  const bool exists = sys().FstatAt(dir_fd_, destination_.name.c_str(), &now, 0) == 0;
  if (check.destination) {
    const FileStamp& expected = *check.destination;
    const bool same = expected.known() ? exists && StampOfStatus(now).SameAs(expected) : !exists;
    if (!same) {
      Discard();
      throw IoError(DosError::DiskReadError, path, FileChangedReason);
    }
  }
  // The destination may have become read-only since the replacement began.
  if (exists && (!S_ISREG(now.st_mode) ||
                 (IsReadOnlyMode(now.st_mode) && !destination_.may_replace_read_only))) {
    Discard();
    throw IoError(DosError::AccessDenied, path,
                  S_ISREG(now.st_mode) ? "the file is read-only" : "not a regular file");
  }
  return exists;
}

// A destination that the check expects to exist (or, unchecked, that
// existed at the open) is replaced by a rename; every other one gets the
// unnamed file linked in under its own name, which never replaces a file.
bool PosixReplacement::LinksAsDestination(const CommitCheck& check) const {
  if (!unnamed_) return false;
  if (check.destination) return !check.destination->known();
  return !destination_.replaced.has_value();
}

void PosixReplacement::LinkUnderTemporaryName() {
  SysCalls& sys = this->sys();
  const std::string proc_path = ProcFdPath(fd());
  int linked = -1;
  for (int attempt = 0; attempt < TempNameAttempts && linked != 0; ++attempt) {
    temp_name_ = TemporaryFileNameOf(RandomToken());
    try {
      NoteTempName(record_, dir_fd_, destination_.directory, temp_name_);
    } catch (const IoError&) {
      temp_name_.clear();
      Discard();
      throw;
    }
    linked =
        sys.LinkAt(AT_FDCWD, proc_path.c_str(), dir_fd_, temp_name_.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno != EEXIST) break;
  }
  if (linked != 0) {
    const int error = errno;
    ForgetTempName(record_);
    temp_name_.clear();
    Fail(error, Operation::Rename);
  }
  unnamed_ = false;  // from here on the temporary file has a name to remove
}

bool PosixReplacement::LinkAsDestination(bool exists, const CommitCheck& check) {
  if (!exists && sys().LinkAt(AT_FDCWD, ProcFdPath(fd()).c_str(), dir_fd_,
                              destination_.name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (!exists && errno != EEXIST) Fail(errno, Operation::Rename);
  // A destination that was absent and has appeared since is not replaced.
  if (check.destination) {
    Discard();
    throw IoError(DosError::DiskReadError, path(), FileChangedReason);
  }
  return false;
}

void PosixReplacement::Commit(const std::optional<Attributes>& attributes,
                              const CommitCheck& check) {
  PrepareContent(attributes);
  // From the link to the rename the temporary file has a name beside the
  // destination: the signals that end a run wait until it is gone.
  const SignalsHeld held;
  // The temporary file gets its name (and its record) before the check, so
  // that only the check and the rename remain for another process to slip
  // a change between.
  const bool links_as_destination = LinksAsDestination(check);
  if (unnamed_ && !links_as_destination) LinkUnderTemporaryName();
  const bool exists = CheckBeforeRename(check);
  if (links_as_destination) {
    if (LinkAsDestination(exists, check)) {
      FinishCommit();
      return;
    }
    // Only a destination that is not checked gets here.
    LinkUnderTemporaryName();
  }
  if (sys().RenameAt(dir_fd_, temp_name_.c_str(), dir_fd_, destination_.name.c_str()) != 0) {
    Fail(errno, Operation::Rename);
  }
  temp_name_.clear();
  ForgetTempName(record_);
  FinishCommit();
}

// After the rename: the directory is flushed so that the new name lasts.
void PosixReplacement::FinishCommit() {
  SysCalls& sys = this->sys();
  const int flushed = sys.Fsync(dir_fd_);
  const int error = errno;
  CloseQuietly();
  sys.Close(std::exchange(dir_fd_, -1));
  // Some file systems cannot flush a directory; that is no failure.
  if (flushed != 0 && error != EINVAL && error != ENOTSUP && error != EROFS) {
    throw IoError(
        DosError::DiskWriteError, path(),
        std::string("the new content is in place but not flushed: ") + std::strerror(error));
  }
}

void PosixReplacement::Write(const void* data, std::uint32_t count) {
  const off_t from = Position();
  PosixOpenFile::Write(data, count);
  StartWriteBack(fd(), from, from + count);
}

}  // namespace zobrix::posix
