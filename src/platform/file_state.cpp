// What the host tells of an open file (its stamp, lock and attributes) and
// the check a commit makes against them just before its rename.
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/posix/file_replacement.h"
#include "platform/posix/posix_support.h"
#include "platform/posix/sys_calls.h"

namespace zobrix {

namespace {

using posix::Operation;

[[noreturn]] void ThrowChanged(const std::string& path) {
  throw IoError(DosError::DiskReadError, path, FileChangedReason);
}

// A source that another run replaced under its name still holds the bytes
// it had (only its status-change time moves): what counts is its content.
bool SameContent(const FileStamp& now, const FileStamp& before) {
  return now.known() && before.known() && now.device == before.device &&
         now.inode == before.inode && now.size == before.size &&
         now.modified_ns == before.modified_ns;
}

}  // namespace

FileStamp StampOfStatus(const struct stat& st) {
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modified_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  stamp.changed_ns =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return stamp;
}

FileStamp File::StampNow() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return FileStamp{};
  return StampOfStatus(st);
}

LockResult File::LockExclusive(LockWait wait) {
  RequireOpen();
  const int operation = LOCK_EX | (wait == LockWait::DoNotWait ? LOCK_NB : 0);
  if (sys_->Flock(fd_, operation) == 0) return LockResult::Locked;
  if (errno == EWOULDBLOCK) return LockResult::Busy;
  // A file system without locks: the check before the commit still holds.
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return LockResult::Unsupported;
  posix::ThrowHostError(errno, Operation::Open, path_, path_);
}

Attributes File::CurrentAttributes() const {
  RequireOpen();
  struct stat st;
  if (::fstat(fd_, &st) != 0) posix::ThrowHostError(errno, Operation::Read, path_, path_);
  return posix::AttributesOf(st, posix::LastComponent(path_));
}

bool File::ChangeAttributes(const Attributes& attributes) {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  const mode_t mode = posix::ModeForAttributes(st.st_mode, attributes);
  if (mode == (st.st_mode & 07777)) return true;
  return ::fchmod(fd_, mode) == 0;
}

void File::CheckBeforeRename(const CommitCheck& check, bool& exists) {
  Replacement& r = *replacement_;
  for (const File* source : check.sources) {
    if (source != nullptr && source->IsOpen() &&
        !SameContent(source->StampNow(), source->StampAtOpen())) {
      Discard();
      ThrowChanged(source->path());
    }
  }
  struct stat now;
  exists = ::fstatat(r.dir_fd, r.name.c_str(), &now, 0) == 0;
  if (check.destination) {
    const FileStamp& expected = *check.destination;
    const bool same = expected.known() ? exists && StampOfStatus(now).SameAs(expected) : !exists;
    if (!same) {
      Discard();
      ThrowChanged(path_);
    }
  }
  // The destination may have become read-only since the replacement began.
  if (exists &&
      (!S_ISREG(now.st_mode) || (posix::IsReadOnlyMode(now.st_mode) && !r.may_replace_read_only))) {
    Discard();
    throw IoError(DosError::AccessDenied, path_,
                  S_ISREG(now.st_mode) ? "the file is read-only" : "not a regular file");
  }
}

}  // namespace zobrix
