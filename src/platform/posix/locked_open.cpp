// The open of a file that the run will change, with the lock that makes
// the runs of one user take turns on it.
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/posix/file_system.h"
#include "platform/posix/input_lock.h"
#include "platform/posix/support.h"

namespace zobrix::posix {

std::optional<File> PosixFileSystem::TryOpenLocked(const std::string& path, LockWait wait,
                                                   const LockWaitNotice& notice) {
  const auto take_lock = [&](const File& file, const LockWaitNotice& notice_once) {
    try {
      MakeWorkDirectory();
    } catch (const IoError& error) {
      throw IoError(error.error(), path, error.host_reason());
    }
    return TakeInputLock(sys_, *wait_clock_, drives_.WorkDirectory(), file.StampAtOpen(), wait,
                         notice_once, path);
  };
  const auto named_now = [&] {
    struct stat named;
    const std::string host = HostPath(path);
    return sys_.Stat(host.c_str(), &named) == 0 ? StampOfStatus(named) : FileStamp{};
  };
  int fd = -1;
  std::optional<File> file = OpenHeldFile(
      path, notice, [&] { return TryOpenRead(path, fd); }, take_lock, named_now);
  // The file's own flock too, where nobody holds it, so that tools that
  // list locks see the file in use; never waited for, and only a sign for
  // others: the run's own lock is the lock file.
  if (file) sys_.Flock(fd, LOCK_EX | LOCK_NB);
  return file;
}

}  // namespace zobrix::posix
