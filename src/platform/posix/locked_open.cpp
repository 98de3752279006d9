// The open of a file that the run will change, with the lock that makes
// the runs of one user take turns on it.
#include <sys/stat.h>

#include <utility>

#include "platform/posix/file_system.h"
#include "platform/posix/input_lock.h"

namespace zobrix::posix {

namespace {

// How often a locked open starts again because the name came to name
// another file (each time another run has committed).
constexpr int LockAttempts = 1000;

}  // namespace

std::optional<File> PosixFileSystem::TryOpenLocked(const std::string& path, LockWait wait,
                                                   const LockWaitNotice& notice) {
  // A run that waits again after another run's commit has said so already.
  const LockWaitNotice notice_once = NoticeOnce(notice);
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    std::optional<File> file = TryOpenRead(path);
    if (!file) return file;
    try {
      MakeWorkDirectory();
    } catch (const IoError& error) {
      throw IoError(error.error(), path, error.host_reason());
    }
    std::unique_ptr<FileHold> lock = TakeInputLock(sys_, *wait_clock_, drives_.WorkDirectory(),
                                                   file->StampAtOpen(), wait, notice_once, path);
    // The run before may have replaced the file while this one waited: the
    // lock counts only on the file that the name still names.
    const FileStamp held = file->StampNow();
    struct stat named;
    const std::string host = HostPath(path);
    if (sys_.Stat(host.c_str(), &named) == 0 && held.known() &&
        held.device == static_cast<std::uint64_t>(named.st_dev) &&
        held.inode == static_cast<std::uint64_t>(named.st_ino)) {
      // The run starts from the file as it is now that it holds it.
      file->RememberOpenedFile(held);
      // The file's own flock too, where nobody holds it, so that tools
      // that list locks see the file in use; never waited for.
      try {
        file->LockExclusive(LockWait::DoNotWait);
      } catch (const IoError&) {
        // Only a sign for others: the run's own lock is the lock file.
      }
      file->HoldUntilClosed(std::move(lock));
      return file;
    }
  }
  throw IoError(DosError::DiskReadError, path, FileChangedReason);
}

}  // namespace zobrix::posix
