// Lock files named by a file's identity in the work directory: taken,
// waited for, removed by their holder, and swept when a killed run left one.
#include "platform/posix/input_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/files/work_file_name.h"
#include "platform/posix/signal_guard.h"
#include "platform/posix/support.h"

namespace zobrix::posix {

namespace {

// How often a try starts again at once because the lock file it locked
// had just been removed by its holder.
constexpr int StaleLockRetries = 100;

// Keeps a sweep of idle lock files and the take of one apart: a lock file
// is made before it is locked, and a sweep that locked it in between would
// take it for a killed run's (and the run that made it for busy). Takes
// share the work directory's own flock, a sweep holds it alone; both are
// short and never wait inside. Where the directory cannot be locked there
// is no guard.
class SweepGuard {
 public:
  SweepGuard(SysCalls& sys, const std::string& work_directory, int operation) : sys_(sys) {
    fd_ = sys_.Open(work_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd_ >= 0 && sys_.Flock(fd_, operation) != 0) sys_.Close(std::exchange(fd_, -1));
  }
  ~SweepGuard() {
    if (fd_ >= 0) sys_.Close(fd_);
  }
  SweepGuard(const SweepGuard&) = delete;
  SweepGuard& operator=(const SweepGuard&) = delete;

 private:
  SysCalls& sys_;
  int fd_;
};

// A held lock file; it goes when the lock is let go: removed while still
// held (a run that opened it meanwhile sees that the name no longer names
// what it locked), then let go.
class InputLock : public FileHold {
 public:
  InputLock(SysCalls& sys, std::string lock_path, int fd)
      : sys_(sys), lock_path_(std::move(lock_path)), fd_(fd) {
    NoteRemoveOnSignal(RemoveOnSignal::FileLock, lock_path_.c_str());
  }
  ~InputLock() override {
    ForgetRemoveOnSignal(RemoveOnSignal::FileLock);
    sys_.Unlink(lock_path_.c_str());
    sys_.Close(fd_);
  }
  InputLock(const InputLock&) = delete;
  InputLock& operator=(const InputLock&) = delete;

 private:
  SysCalls& sys_;
  std::string lock_path_;
  int fd_;
};

// One try without waiting; fd: the held lock file once locked. The holder
// of a busy lock is told by its lock file's inode: each hold has its own.
LockTry TryLockFile(SysCalls& sys, const std::string& lock_path, const std::string& path, int& fd) {
  for (int retry = 0; retry < StaleLockRetries; ++retry) {
    fd = sys.Open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) ThrowHostError(errno, Operation::Open, path, lock_path);
    if (sys.Flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (IsStillNamed(sys, fd, lock_path)) return LockTry{LockResult::Locked, 0};
      sys.Close(std::exchange(fd, -1));
      continue;
    }
    const int error = errno;
    struct stat st {};
    const bool known = sys.Fstat(fd, &st) == 0;
    if (IsLockingUnsupported(error)) sys.Unlink(lock_path.c_str());
    sys.Close(std::exchange(fd, -1));
    if (error == EWOULDBLOCK) {
      return LockTry{LockResult::Busy, known ? static_cast<std::uint64_t>(st.st_ino) : 0};
    }
    // No locks here: the check before the commit still holds.
    if (IsLockingUnsupported(error)) return LockTry{LockResult::Unsupported, 0};
    ThrowHostError(error, Operation::Open, path, lock_path);
  }
  return LockTry{LockResult::Busy, 0};
}

}  // namespace

bool IsStillNamed(SysCalls& sys, int fd, const std::string& path) {
  struct stat held, named;
  return sys.Fstat(fd, &held) == 0 && sys.Lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool IsLockingUnsupported(int error) {
  return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP;
}

std::unique_ptr<FileHold> TakeInputLock(SysCalls& sys, WaitClock& clock,
                                        const std::string& work_directory,
                                        const FileStamp& identity, LockWait wait,
                                        const LockWaitNotice& notice, const std::string& path) {
  const std::string lock_path =
      work_directory + "/" + InputLockFileName(identity.device, identity.inode);
  int fd = -1;
  const LockResult result = WaitForLock(
      clock, wait,
      [&] {
        const SweepGuard guard(sys, work_directory, LOCK_SH);
        return TryLockFile(sys, lock_path, path, fd);
      },
      notice, path, FileInUseReason);
  if (result != LockResult::Locked) return nullptr;
  return std::make_unique<InputLock>(sys, lock_path, fd);
}

void DeleteIdleInputLocks(SysCalls& sys, const std::string& work_directory) {
  const SweepGuard guard(sys, work_directory, LOCK_EX);
  std::vector<std::string> names;
  DIR* dir = sys.OpenDir(work_directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsInputLockName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    const std::string lock_path = work_directory + "/" + name;
    const int fd = sys.Open(lock_path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) continue;
    // Held, it is a live run's (this run's own too: a second open of it
    // cannot lock it either).
    if (sys.Flock(fd, LOCK_EX | LOCK_NB) == 0 && IsStillNamed(sys, fd, lock_path)) {
      sys.Unlink(lock_path.c_str());
    }
    sys.Close(fd);
  }
}

}  // namespace zobrix::posix
