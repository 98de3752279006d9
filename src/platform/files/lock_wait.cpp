// Waiting for a lock that another run holds, with a notice and a limit.
#include "platform/files/lock_wait.h"

#include <memory>
#include <thread>
#include <utility>

#include "platform/dos/dos_errors.h"

namespace zobrix {

namespace {

// How often a locked open starts again because the name came to name
// another file (each time another run has committed).
constexpr int HeldOpenAttempts = 1000;

}  // namespace

std::string LockWaitLine(std::string_view path) {
  return "Waiting for another ZOBRIX run to finish with " + std::string(path);
}

LockWaitNotice NoticeOnce(LockWaitNotice notice) {
  return [notice = std::move(notice), told = std::make_shared<bool>(false)] {
    if (!std::exchange(*told, true) && notice) notice();
  };
}

std::chrono::steady_clock::time_point WaitClock::Now() {
  return std::chrono::steady_clock::now();
}

void WaitClock::Pause(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

WaitClock& WaitClock::System() {
  static WaitClock clock;
  return clock;
}

LockResult WaitForLock(WaitClock& clock, LockWait wait, const std::function<LockTry()>& try_lock,
                       const LockWaitNotice& notice, const std::string& path,
                       const char* busy_reason) {
  const auto started = clock.Now();
  auto behind_holder_since = started;
  std::uint64_t holder = 0;
  bool told = false;
  for (;;) {
    const LockTry attempt = try_lock();
    if (attempt.result != LockResult::Busy) return attempt.result;
    const auto now = clock.Now();
    // Another run took its turn meanwhile: the wait is not stuck.
    if (attempt.holder != holder) {
      holder = attempt.holder;
      behind_holder_since = now;
    }
    if (wait == LockWait::DoNotWait || now - behind_holder_since >= LockWaitLimit) {
      throw IoError(DosError::AccessDenied, path, busy_reason);
    }
    if (!told && now - started >= LockWaitNoticeDelay) {
      told = true;
      if (notice) notice();
    }
    clock.Pause(LockRetryInterval);
  }
}

std::optional<File> OpenHeldFile(
    const std::string& path, const LockWaitNotice& notice,
    const std::function<std::optional<File>()>& open,
    const std::function<std::unique_ptr<FileHold>(const File&, const LockWaitNotice&)>& take_lock,
    const std::function<FileStamp()>& named_now) {
  // A run that waits again after another run's commit has said so already.
  const LockWaitNotice notice_once = NoticeOnce(notice);
  for (int attempt = 0; attempt < HeldOpenAttempts; ++attempt) {
    std::optional<File> file = open();
    if (!file) return file;
    std::unique_ptr<FileHold> lock = take_lock(*file, notice_once);
    const FileStamp held = file->StampNow();
    const FileStamp named = named_now();
    if (held.known() && named.known() && held.device == named.device && held.inode == named.inode) {
      file->RememberOpenedFile(held);
      file->HoldUntilClosed(std::move(lock));
      return file;
    }
  }
  throw IoError(DosError::DiskReadError, path, FileChangedReason);
}

}  // namespace zobrix
