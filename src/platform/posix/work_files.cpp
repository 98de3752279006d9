// Per-run work files, the lock that marks a run alive, and their clean-up.
#include "platform/posix/work_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>
#include <vector>

#include "platform/posix/input_lock.h"
#include "platform/posix/signal_guard.h"
#include "platform/posix/support.h"

namespace zobrix::posix {

namespace {

constexpr int LockAttempts = 8;
// A record holds two paths; anything longer is no record of ours.
constexpr std::size_t LargestRecord = 2 * 4096 + 2;

std::string WorkFileName(const std::string& token) {
  return RunWorkFileName(WorkFileDosStem, token);
}

std::vector<std::string> ListNames(SysCalls& sys, const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = sys.OpenDir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::string ReadRecord(SysCalls& sys, int lock_fd) {
  std::string record(LargestRecord + 1, '\0');
  const ssize_t got = sys.PRead(lock_fd, record.data(), record.size(), 0);
  if (got <= 0 || static_cast<std::size_t>(got) > LargestRecord) return {};
  record.resize(static_cast<std::size_t>(got));
  return record;
}

}  // namespace

WorkFiles::WorkFiles(std::string work_directory, SysCalls& sys)
    : work_directory_(WithoutTrailingSlashes(std::move(work_directory))), sys_(sys) {}

WorkFiles::~WorkFiles() {
  if (lock_fd_ < 0) return;
  ForgetRemoveOnSignal(RemoveOnSignal::WorkFile);
  ForgetRemoveOnSignal(RemoveOnSignal::RunLock);
  NoteRunLockHoldsRecord(false);
  // However the run ends, its work file goes: the input is never touched
  // before the commit, so the work file is never the only copy. Only a
  // work file that cannot be deleted keeps its lock, for a later clean-up.
  const std::string work_file = InDirectory(WorkFileName(token_));
  const bool left_over = work_file_named_ && sys_.Unlink(work_file.c_str()) != 0 && errno != ENOENT;
  if (!left_over) sys_.Unlink(InDirectory(RunLockFileName(token_)).c_str());
  sys_.Close(lock_fd_);
}

std::string WorkFiles::InDirectory(const std::string& name) const {
  return work_directory_ + "/" + name;
}

void WorkFiles::TakeLock() {
  int last_error = 0;
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    const std::string token = RandomToken();
    const std::string path = InDirectory(RunLockFileName(token));
    const int fd =
        sys_.Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      last_error = errno;
      if (last_error == EEXIST) continue;
      break;
    }
    // A clean-up may have taken the fresh file for a dead run's and
    // deleted it before our lock: then the name is no longer ours. On a
    // file system without locks the run goes on without one, as it does
    // for its input: no clean-up can claim the file there either.
    const bool locked = sys_.Flock(fd, LOCK_EX | LOCK_NB) == 0;
    if ((locked && IsStillNamed(sys_, fd, path)) || (!locked && IsLockingUnsupported(errno))) {
      token_ = token;
      lock_fd_ = fd;
      NoteRemoveOnSignal(RemoveOnSignal::RunLock, path.c_str());
      return;
    }
    last_error = EAGAIN;
    sys_.Close(fd);
  }
  ThrowHostError(last_error, Operation::Create, InDirectory("run.lock"), InDirectory("run.lock"));
}

void WorkFiles::HoldLock() {
  if (lock_fd_ >= 0) return;
  TakeLock();
  // Before this run writes anything, what ended runs left goes: a full
  // work drive has room again.
  DeleteAbandoned();
  DeleteIdleInputLocks(sys_, work_directory_);
}

std::string WorkFiles::HostPathOfWorkFile() {
  // A run that holds no lock has made no work file: a look at its name
  // finds the bare name, which only a run without a name of its own left.
  if (lock_fd_ < 0) return InDirectory(std::string(WorkFileDosName));
  work_file_named_ = true;
  std::string path = InDirectory(WorkFileName(token_));
  // A signal that ends the run takes this run's work file with it.
  NoteRemoveOnSignal(RemoveOnSignal::WorkFile, path.c_str());
  return path;
}

void WorkFiles::NoteTemporaryFile(const std::string& directory, const std::string& name) {
  HoldLock();
  const std::string record = EncodeTemporaryFileRecord(sys_, directory, name);
  if (record.empty()) {
    // A folder deeper than any path the system can name cannot be written
    // down; its temporary file still goes with an ending signal's handler
    // or the commit's own clean-up, only a SIGKILL can leave it.
    if (errno == ENAMETOOLONG) {
      ForgetTemporaryFile();
      return;
    }
    ThrowHostError(errno, Operation::Create, directory + "/" + name, directory);
  }
  // An earlier record is emptied first: a kill in between leaves no
  // record, and no file yet.
  const std::string lock_path = InDirectory(RunLockFileName(token_));
  if (lock_holds_record_ && sys_.Ftruncate(lock_fd_, 0) != 0) {
    ThrowHostError(errno, Operation::Write, lock_path, lock_path);
  }
  lock_holds_record_ = true;
  NoteRunLockHoldsRecord(true);
  const ssize_t wrote = sys_.PWrite(lock_fd_, record.data(), record.size(), 0);
  if (wrote != static_cast<ssize_t>(record.size())) {
    ThrowHostError(wrote < 0 ? errno : ENOSPC, Operation::Write, lock_path, lock_path);
  }
}

void WorkFiles::ForgetTemporaryFile() noexcept {
  if (lock_fd_ >= 0 && lock_holds_record_) {
    if (sys_.Ftruncate(lock_fd_, 0) == 0) {
      lock_holds_record_ = false;
      NoteRunLockHoldsRecord(false);
    }
  }
}

// Holds the lock of a run that has ended, or fails when the run is alive,
// another clean-up holds it, or the name is no lock of a run: a link, no
// regular file, or one larger than any record a run writes (an image).
int WorkFiles::ClaimEndedRun(const std::string& token) {
  const std::string path = InDirectory(RunLockFileName(token));
  const int fd = sys_.Open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct stat st;
  if (sys_.Fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::size_t>(st.st_size) <= LargestRecord &&
      sys_.Flock(fd, LOCK_EX | LOCK_NB) == 0 && IsStillNamed(sys_, fd, path)) {
    return fd;
  }
  sys_.Close(fd);
  return -1;
}

void WorkFiles::DeleteAbandoned() {
  // An ended run is known by its lock alone; a name that no lock names is
  // no file of a run, whatever its pattern.
  std::set<std::string> tokens;
  for (const std::string& name : ListNames(sys_, work_directory_)) {
    std::string token = TokenOfRunLock(name);
    if (!token.empty() && token != token_) tokens.insert(std::move(token));
  }
  for (const std::string& token : tokens) {
    const int fd = ClaimEndedRun(token);
    if (fd < 0) continue;
    RemoveRecordedTemporaryFile(sys_, ReadRecord(sys_, fd));
    // Deleting needs only the directory's permission: read-only work files
    // go as well.
    sys_.Unlink(InDirectory(WorkFileName(token)).c_str());
    sys_.Unlink(InDirectory(RunLockFileName(token)).c_str());
    sys_.Close(fd);
  }
}

}  // namespace zobrix::posix
