// The fault-injecting file layer seam.
#include "support/failing_sys_calls.h"

#include <algorithm>
#include <cerrno>

namespace zobrix::testing {

// Stands between the code under test and the real system calls, and makes chosen calls fail. Each
// override first counts its call by kind, then either reports a planned failure through errno and
// its return value or passes the call on to posix::SysCalls. Plans are kept as absolute counts:
// with three writes already counted, a plan for the second one from now is stored as 5. Opens can
// also be refused by their flags, apart from this counting.
void FailingSysCalls::FailNth(Call call, int nth, int error_number) {
  failures_.push_back(PlannedFailure{call, Count(call) + nth, error_number, std::nullopt});
}

// A present short_write_bytes, even one of 0, is what tells Write to shorten instead of fail; the
// error number 0 is then not used.
void FailingSysCalls::ShortenNthWrite(int nth, std::size_t bytes) {
  failures_.push_back(PlannedFailure{Call::Write, Count(Call::Write) + nth, 0, bytes});
}

// Stays in force for every matching open until ClearFailures, unlike a counted plan, which can
// happen only once because counts never go back.
void FailingSysCalls::FailOpensWithFlags(int flags, int error_number) {
  flag_failures_.push_back(FlagFailure{flags, error_number});
}

void FailingSysCalls::ClearFailures() {
  failures_.clear();
  flag_failures_.clear();
}

// The pointer leads into failures_, so it holds only until a plan is added or cleared; callers use
// it at once. If two plans name the same call, the first one added wins.
const FailingSysCalls::PlannedFailure* FailingSysCalls::CountAndCheck(Call call) {
  // Counts before comparing, so the first call has count 1 and matches a plan made with nth = 1 on
  // a fresh object.
  const int count = ++counts_[Index(call)];
  for (const PlannedFailure& failure : failures_) {
    if (failure.call == call && failure.at_count == count) {
      ++triggered_;
      return &failure;
    }
  }
  return nullptr;
}

bool FailingSysCalls::FailsForFlags(int flags) {
  for (const FlagFailure& failure : flag_failures_) {
    // All the bits must be present, not just one. O_TMPFILE on Linux includes the bits of
    // O_DIRECTORY, so a test for any common bit would also refuse plain directory opens.
    if ((flags & failure.flags) == failure.flags) {
      errno = failure.error_number;
      return true;
    }
  }
  return false;
}

int FailingSysCalls::Open(const char* path, int flags, mode_t mode) {
  if (const PlannedFailure* failure = CountAndCheck(Call::Open)) {
    errno = failure->error_number;
    return -1;
  }
  // Comes after the counting, so an open refused for its flags still counts as an open, but not in
  // Triggered.
  if (FailsForFlags(flags)) return -1;
  return posix::SysCalls::Open(path, flags, mode);
}

int FailingSysCalls::OpenAt(int dir_fd, const char* path, int flags, mode_t mode) {
  if (const PlannedFailure* failure = CountAndCheck(Call::Open)) {
    errno = failure->error_number;
    return -1;
  }
  if (FailsForFlags(flags)) return -1;
  return posix::SysCalls::OpenAt(dir_fd, path, flags, mode);
}

ssize_t FailingSysCalls::Read(int fd, void* buffer, size_t count) {
  if (const PlannedFailure* failure = CountAndCheck(Call::Read)) {
    errno = failure->error_number;
    return -1;
  }
  return posix::SysCalls::Read(fd, buffer, count);
}

ssize_t FailingSysCalls::Write(int fd, const void* data, size_t count) {
  if (const PlannedFailure* failure = CountAndCheck(Call::Write)) {
    if (failure->short_write_bytes) {
      // The limit only ever reduces a write: with 4 allowed, a request for 10 writes and reports
      // 4, and a request for 3 goes through whole.
      const size_t bytes = std::min(count, *failure->short_write_bytes);
      // For 0 the system is not called at all and errno stays as it was.
      return bytes == 0 ? 0 : posix::SysCalls::Write(fd, data, bytes);
    }
    errno = failure->error_number;
    return -1;
  }
  return posix::SysCalls::Write(fd, data, count);
}

int FailingSysCalls::Fsync(int fd) {
  if (const PlannedFailure* failure = CountAndCheck(Call::Fsync)) {
    errno = failure->error_number;
    return -1;
  }
  return posix::SysCalls::Fsync(fd);
}

// A failing close still releases the descriptor, as on Linux.
int FailingSysCalls::Close(int fd) {
  if (const PlannedFailure* failure = CountAndCheck(Call::Close)) {
    posix::SysCalls::Close(fd);
    // Set after the real close, which may change errno itself.
    errno = failure->error_number;
    return -1;
  }
  return posix::SysCalls::Close(fd);
}

int FailingSysCalls::LinkAt(int old_dir_fd, const char* old_path, int new_dir_fd,
                            const char* new_path, int flags) {
  if (const PlannedFailure* failure = CountAndCheck(Call::LinkAt)) {
    errno = failure->error_number;
    return -1;
  }
  return posix::SysCalls::LinkAt(old_dir_fd, old_path, new_dir_fd, new_path, flags);
}

int FailingSysCalls::Unlink(const char* path) {
  if (const PlannedFailure* failure = CountAndCheck(Call::Unlink)) {
    errno = failure->error_number;
    return -1;
  }
  return posix::SysCalls::Unlink(path);
}

}  // namespace zobrix::testing

namespace zobrix::testing {

int FailingSysCalls::RenameAt(int from_dir_fd, const char* from, int to_dir_fd, const char* to) {
  if (const PlannedFailure* failure = CountAndCheck(Call::Rename)) {
    errno = failure->error_number;
    return -1;
  }
  return posix::SysCalls::RenameAt(from_dir_fd, from, to_dir_fd, to);
}

int FailingSysCalls::UnlinkAt(int dir_fd, const char* path) {
  if (const PlannedFailure* failure = CountAndCheck(Call::Unlink)) {
    errno = failure->error_number;
    return -1;
  }
  return posix::SysCalls::UnlinkAt(dir_fd, path);
}

int FailingSysCalls::Flock(int fd, int operation) {
  if (const PlannedFailure* failure = CountAndCheck(Call::Flock)) {
    errno = failure->error_number;
    return -1;
  }
  return posix::SysCalls::Flock(fd, operation);
}

}  // namespace zobrix::testing

namespace zobrix::testing {

// Short form for calls that fail with just errno and a fixed return value. Write does not use it,
// since it must see the plan to shorten.
bool FailingSysCalls::Fails(Call call) {
  const PlannedFailure* failure = CountAndCheck(call);
  if (failure == nullptr) return false;
  errno = failure->error_number;
  return true;
}

int FailingSysCalls::Stat(const char* path, struct stat* st) {
  return Fails(Call::Stat) ? -1 : posix::SysCalls::Stat(path, st);
}

int FailingSysCalls::Lstat(const char* path, struct stat* st) {
  return Fails(Call::Stat) ? -1 : posix::SysCalls::Lstat(path, st);
}

int FailingSysCalls::Fstat(int fd, struct stat* st) {
  return Fails(Call::Stat) ? -1 : posix::SysCalls::Fstat(fd, st);
}

int FailingSysCalls::FstatAt(int dir_fd, const char* path, struct stat* st, int flags) {
  return Fails(Call::Stat) ? -1 : posix::SysCalls::FstatAt(dir_fd, path, st, flags);
}

int FailingSysCalls::Chmod(const char* path, mode_t mode) {
  return Fails(Call::Chmod) ? -1 : posix::SysCalls::Chmod(path, mode);
}

int FailingSysCalls::Fchmod(int fd, mode_t mode) {
  return Fails(Call::Chmod) ? -1 : posix::SysCalls::Fchmod(fd, mode);
}

off_t FailingSysCalls::Lseek(int fd, off_t offset, int whence) {
  return Fails(Call::Lseek) ? -1 : posix::SysCalls::Lseek(fd, offset, whence);
}

DIR* FailingSysCalls::OpenDir(const char* path) {
  // A directory stream reports failure as a null pointer, not as -1.
  return Fails(Call::OpenDir) ? nullptr : posix::SysCalls::OpenDir(path);
}

int FailingSysCalls::Mkdir(const char* path, mode_t mode) {
  return Fails(Call::Mkdir) ? -1 : posix::SysCalls::Mkdir(path, mode);
}

}  // namespace zobrix::testing
