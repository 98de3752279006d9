// Open files with 32-bit positions, and replacements committed in one step.
#include "platform/file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/posix/file_replacement.h"
#include "platform/posix/posix_support.h"
#include "platform/terminal/signal_guard.h"
#include "platform/posix/sys_calls.h"
#include "platform/posix/temporary_file_record.h"

namespace zobrix {

namespace {

constexpr off_t LargestPosition = std::numeric_limits<std::uint32_t>::max();
constexpr int TempNameAttempts = 16;

using posix::Operation;

// A replacement goes to the disk while the run writes it, each whole MiB
// as it fills, so that the flush at the commit has little left to wait for.
// Only a hint: a failure to write shows at that flush.
void StartWriteBack(int fd, off_t from, off_t to) {
#if defined(SYNC_FILE_RANGE_WRITE)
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

std::string ProcFdPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The temporary file is about to get a name: the run's record keeps it
// (so that a later run removes it after a kill) and an ending signal
// removes it.
void NoteNamedTempFile(File::Replacement& r) {
  // The open directory's own path: the destination's directory may be
  // named relative to the working directory.
  if (r.record != nullptr) {
    r.record->NoteTemporaryFile("/proc/self/fd/" + std::to_string(r.dir_fd), r.temp_name);
  }
  NoteRemoveOnSignal(RemoveOnSignal::ReplacementFile, r.TempPath().c_str());
}

void ForgetNamedTempFile(File::Replacement& r) noexcept {
  ForgetRemoveOnSignal(RemoveOnSignal::ReplacementFile);
  if (r.record != nullptr) r.record->ForgetTemporaryFile();
}

// The umask without changing it, where the kernel tells it.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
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

int OpenNamedTempFile(SysCalls& sys, File::Replacement& r) {
  for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
    r.temp_name = MakeTemporaryFileName();
    NoteNamedTempFile(r);
    const int fd = sys.OpenAt(r.dir_fd, r.temp_name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    const int error = errno;
    ForgetNamedTempFile(r);
    errno = error;
    if (error != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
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

[[noreturn]] void ThrowTooLarge(DosError error, const std::string& path) {
  throw IoError(error, path, std::strerror(EFBIG));
}

}  // namespace

File OpenReplacementFile(SysCalls& sys, const std::string& program_path,
                         const std::string& destination_host_path,
                         const std::optional<struct stat>& replaced, bool may_replace_read_only,
                         TemporaryFileRecord* record) {
  auto replacement = std::make_unique<File::Replacement>();
  replacement->record = record;
  replacement->directory = posix::ParentDirectory(destination_host_path);
  replacement->name = posix::LastComponent(destination_host_path);
  replacement->replaced = replaced;
  if (replaced) {
    replacement->carried = ReadCarriedMetadata(sys, program_path, destination_host_path, *replaced);
  }
  replacement->new_file_mode = 0666 & ~CurrentUmask();
  replacement->may_replace_read_only = may_replace_read_only;

  replacement->dir_fd =
      sys.Open(replacement->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (replacement->dir_fd < 0) {
    posix::ThrowHostError(errno, Operation::Create, program_path, destination_host_path);
  }
  int fd = OpenUnnamedTempFile(sys, replacement->dir_fd);
  replacement->unnamed = fd >= 0;
  if (fd < 0) {
    try {
      fd = OpenNamedTempFile(sys, *replacement);
    } catch (const IoError&) {
      sys.Close(replacement->dir_fd);
      throw;
    }
  }
  if (fd < 0) {
    const int error = errno;
    sys.Close(replacement->dir_fd);
    posix::ThrowHostError(error, Operation::Create, program_path, destination_host_path);
  }
  File file(fd, program_path, &sys, FileAccess::Writable, std::move(replacement));
  // Refused before a byte is written; the file's end removes what exists.
  if (replaced) RequireOwnershipKept(program_path, fd, *replaced);
  return file;
}

File::File() = default;

File::File(int fd, std::string path, SysCalls* sys, FileAccess access,
           std::unique_ptr<Replacement> replacement)
    : fd_(fd),
      access_(access),
      path_(std::move(path)),
      sys_(sys),
      replacement_(std::move(replacement)) {}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      position_(other.position_),
      stamp_at_open_(other.stamp_at_open_),
      access_(other.access_),
      path_(std::move(other.path_)),
      sys_(other.sys_),
      replacement_(std::move(other.replacement_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = std::exchange(other.fd_, -1);
    position_ = other.position_;
    stamp_at_open_ = other.stamp_at_open_;
    access_ = other.access_;
    path_ = std::move(other.path_);
    sys_ = other.sys_;
    replacement_ = std::move(other.replacement_);
  }
  return *this;
}

File::~File() {
  Discard();
}

void File::RequireOpen() const {
  if (fd_ < 0) throw IoError(DosError::FileNotOpen, path_, "the file is not open");
}

long long File::CurrentOffset() {
  if (position_ < 0) position_ = ::lseek(fd_, 0, SEEK_CUR);
  return position_;
}

std::uint32_t File::Read(void* buffer, std::uint32_t count) {
  RequireOpen();
  const off_t position = CurrentOffset();
  if (position > LargestPosition) ThrowTooLarge(DosError::DiskReadError, path_);
  // Nothing beyond the largest 32-bit position is ever read.
  if (position >= 0 && count > LargestPosition - position) {
    count = static_cast<std::uint32_t>(LargestPosition - position);
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::uint32_t done = 0;
  // Until the read is done the descriptor's offset is the truth.
  position_ = -1;
  while (done < count) {
    const ssize_t got = sys_->Read(fd_, bytes + done, count - done);
    if (got < 0) posix::ThrowHostError(errno, Operation::Read, path_, path_);
    if (got == 0) break;
    done += static_cast<std::uint32_t>(got);
  }
  if (position >= 0) position_ = position + done;
  return done;
}

void File::Write(const void* data, std::uint32_t count) {
  RequireOpen();
  const off_t position = CurrentOffset();
  if (position >= 0 && static_cast<off_t>(count) > LargestPosition - position) {
    ThrowTooLarge(DosError::DiskWriteError, path_);
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint32_t done = 0;
  position_ = -1;
  while (done < count) {
    const ssize_t wrote = sys_->Write(fd_, bytes + done, count - done);
    if (wrote < 0) posix::ThrowHostError(errno, Operation::Write, path_, path_);
    if (wrote == 0) {
      throw IoError(DosError::DiskWriteError, path_,
                    "short write: " + std::to_string(done) + " of " + std::to_string(count) +
                        " bytes written");
    }
    done += static_cast<std::uint32_t>(wrote);
  }
  if (position >= 0) position_ = position + done;
  if (replacement_ && position >= 0) StartWriteBack(fd_, position, position + done);
}

// Text and line end go out in one Write call: "AB" is written as four bytes, an empty line as CR
// LF alone.
void File::WriteTextLine(std::string_view line) {
  std::string text(line);
  text += "\r\n";
  Write(text);
}

void File::Seek(std::uint32_t position) {
  RequireOpen();
  // The cached offset is the descriptor's: no call when it already stands
  // there, as it does for most seeks of a stream that reads ahead.
  if (position_ == static_cast<off_t>(position)) return;
  position_ = -1;
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
    posix::ThrowHostError(errno, Operation::Read, path_, path_);
  }
  position_ = static_cast<off_t>(position);
}

std::uint32_t File::Position() {
  RequireOpen();
  const off_t position = CurrentOffset();
  if (position < 0) posix::ThrowHostError(errno, Operation::Read, path_, path_);
  if (position > LargestPosition) ThrowTooLarge(DosError::DiskReadError, path_);
  return static_cast<std::uint32_t>(position);
}

std::uint32_t File::Size() {
  RequireOpen();
  struct stat st;
  if (::fstat(fd_, &st) != 0) posix::ThrowHostError(errno, Operation::Read, path_, path_);
  if (st.st_size > LargestPosition) ThrowTooLarge(DosError::DiskReadError, path_);
  return static_cast<std::uint32_t>(st.st_size);
}

std::uint32_t File::SizeAtOpen() {
  RequireOpen();
  const std::int64_t size = stamp_at_open_.size;
  if (access_ != FileAccess::ReadOnly || size < 0) return Size();
  if (size > LargestPosition) ThrowTooLarge(DosError::DiskReadError, path_);
  return static_cast<std::uint32_t>(size);
}

void File::Close() {
  RequireOpen();
  if (replacement_) {
    Discard();
    return;
  }
  const bool written = access_ == FileAccess::Writable;
  const int result = sys_->Close(std::exchange(fd_, -1));
  // A file system may report a failed write only when the file is closed.
  if (result != 0 && written && errno != EINTR) {
    posix::ThrowHostError(errno, Operation::Write, path_, path_);
  }
}

void File::Commit(const std::optional<Attributes>& attributes, const CommitCheck& check) {
  RequireOpen();
  if (!replacement_) throw std::logic_error("Commit on a file that replaces nothing: " + path_);
  Replacement& r = *replacement_;

  // Any failure before the rename leaves the destination as it was.
  auto fail = [this](int error, Operation operation) {
    Discard();
    posix::ThrowHostError(error, operation, path_, path_);
  };

  if (sys_->Fsync(fd_) != 0) fail(errno, Operation::Write);

  const mode_t base_mode = r.replaced ? (r.replaced->st_mode & 07777) : r.new_file_mode;
  const mode_t mode = attributes ? posix::ModeForAttributes(base_mode, *attributes) : base_mode;
  // Owner, group and extended attributes first: setting an ACL changes
  // the permission bits, which then become exactly the command's.
  if (r.carried) {
    if (auto refused = GiveCarriedMetadata(fd_, path_, *r.carried)) {
      Discard();
      throw *refused;
    }
  }
  if (::fchmod(fd_, mode) != 0) fail(errno, Operation::Write);

  // From this check to the rename another process could still change the
  // destination: that window is as short as the two calls.
  bool exists = false;
  CheckBeforeRename(check, exists);

  // From the link to the rename the temporary file has a name beside the
  // destination: the signals that end a run wait until it is gone.
  const SignalsHeld held;
  if (r.unnamed) {
    const std::string proc_path = ProcFdPath(fd_);
    // A new destination is linked in under its own name at once.
    if (!exists && sys_->LinkAt(AT_FDCWD, proc_path.c_str(), r.dir_fd, r.name.c_str(),
                                AT_SYMLINK_FOLLOW) == 0) {
      FinishCommit();
      return;
    }
    if (!exists && errno != EEXIST) fail(errno, Operation::Rename);
    // A destination that was absent and has appeared since is not replaced.
    if (!exists && check.destination && !check.destination->known()) {
      Discard();
      throw IoError(DosError::DiskReadError, path_, FileChangedReason);
    }
    int linked = -1;
    for (int attempt = 0; attempt < TempNameAttempts && linked != 0; ++attempt) {
      r.temp_name = MakeTemporaryFileName();
      try {
        NoteNamedTempFile(r);
      } catch (const IoError&) {
        r.temp_name.clear();
        Discard();
        throw;
      }
      linked = sys_->LinkAt(AT_FDCWD, proc_path.c_str(), r.dir_fd, r.temp_name.c_str(),
                            AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno != EEXIST) break;
    }
    if (linked != 0) {
      const int error = errno;
      ForgetNamedTempFile(r);
      r.temp_name.clear();
      fail(error, Operation::Rename);
    }
    r.unnamed = false;  // from here on the temporary file has a name to remove
  }
  if (sys_->RenameAt(r.dir_fd, r.temp_name.c_str(), r.dir_fd, r.name.c_str()) != 0) {
    fail(errno, Operation::Rename);
  }
  r.temp_name.clear();
  ForgetNamedTempFile(r);
  FinishCommit();
}

// After the rename: the directory is flushed so that the new name lasts.
void File::FinishCommit() {
  Replacement& r = *replacement_;
  const int flushed = sys_->Fsync(r.dir_fd);
  const int error = errno;
  sys_->Close(std::exchange(fd_, -1));
  sys_->Close(std::exchange(r.dir_fd, -1));
  replacement_.reset();
  // Some file systems cannot flush a directory; that is no failure.
  if (flushed != 0 && error != EINVAL && error != ENOTSUP && error != EROFS) {
    throw IoError(
        DosError::DiskWriteError, path_,
        std::string("the new content is in place but not flushed: ") + std::strerror(error));
  }
}

void File::Discard() noexcept {
  if (replacement_) {
    Replacement& r = *replacement_;
    if (!r.unnamed && !r.temp_name.empty()) {
      sys_->UnlinkAt(r.dir_fd, r.temp_name.c_str());
      ForgetNamedTempFile(r);
    }
    if (r.dir_fd >= 0) sys_->Close(r.dir_fd);
    replacement_.reset();
  }
  if (fd_ >= 0) sys_->Close(std::exchange(fd_, -1));
}

}  // namespace zobrix
