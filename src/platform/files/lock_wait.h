// The wait of a run for a file that another run is changing: tried again
// and again, the user told once, and given up after a time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file.h"
#include "platform/files/open_file.h"

namespace zobrix {

// How long a run waits behind one holder of a file's lock before it gives
// up, and how long it waits before it says so.
inline constexpr std::chrono::milliseconds LockWaitLimit{10000};
inline constexpr std::chrono::milliseconds LockWaitNoticeDelay{500};
// How often a waiting run asks again.
inline constexpr std::chrono::milliseconds LockRetryInterval{10};

// Told once, when a run has waited for a lock long enough to say so.
using LockWaitNotice = std::function<void()>;

// The same notice, run at most once however often it is told.
LockWaitNotice NoticeOnce(LockWaitNotice notice);

// The line a waiting run shows, naming the file as the program knows it.
std::string LockWaitLine(std::string_view path);

// The time of a wait, behind a seam so that tests can run it themselves.
class WaitClock {
 public:
  virtual ~WaitClock() = default;
  virtual std::chrono::steady_clock::time_point Now();
  virtual void Pause(std::chrono::milliseconds duration);
  // The system's steady clock and sleep.
  static WaitClock& System();
};

// One try of a lock that does not wait. holder: something that tells one
// hold of the lock from the next (0 when nothing can tell), so that a lock
// that changes hands starts the limit again.
struct LockTry {
  LockResult result = LockResult::Busy;
  std::uint64_t holder = 0;
};

// Tries until the lock is taken (or the host has no locks there). A busy
// lock throws IoError(AccessDenied, path, busy_reason) at once with
// LockWait::DoNotWait, or once one holder has kept it for LockWaitLimit.
// notice runs once, when the wait has lasted LockWaitNoticeDelay.
LockResult WaitForLock(WaitClock& clock, LockWait wait, const std::function<LockTry()>& try_lock,
                       const LockWaitNotice& notice, const std::string& path,
                       const char* busy_reason);

// Opens the file (nothing when open finds none) and takes its lock, again
// while the name has come to name another file meanwhile (another run's
// commit): the lock counts only on the file the name still names, and the
// run starts from the file as it is once held. named_now: the stamp of the
// file under the name now. The notice is told at most once.
std::optional<File> OpenHeldFile(
    const std::string& path, const LockWaitNotice& notice,
    const std::function<std::optional<File>()>& open,
    const std::function<std::unique_ptr<FileHold>(const File&, const LockWaitNotice&)>& take_lock,
    const std::function<FileStamp()>& named_now);

}  // namespace zobrix
