// Per-run work files, the lock that marks a run alive, and their clean-up.
#include "platform/posix/work_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <utility>
#include <vector>

#include "platform/posix/posix_support.h"
#include "platform/terminal/signal_guard.h"

namespace zobrix {

namespace {

constexpr std::size_t TokenLength = 16;
constexpr int LockAttempts = 8;

bool IsTokenDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Work file and lock names carry their run's token as a component of its
// own: ".<16 hex digits>" followed by a dot or the end of the name.
std::string TokenOfName(const std::string& name) {
  for (std::size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
    const std::size_t start = dot + 1;
    const std::size_t end = start + TokenLength;
    if (end > name.size()) break;
    if (end != name.size() && name[end] != '.') continue;
    bool all_digits = true;
    for (std::size_t i = start; i < end; ++i) all_digits = all_digits && IsTokenDigit(name[i]);
    if (all_digits) return name.substr(start, TokenLength);
  }
  return {};
}

std::string LockFileName(const std::string& token) {
  return "run." + token + ".lock";
}

// "ZOBRIX\xFF\xFF.$$$" becomes "ZOBRIX\xFF\xFF.<token>.$$$".
std::string WorkFileName(const std::string& dos_file_name, const std::string& token) {
  const std::size_t dot = dos_file_name.rfind('.');
  if (dot == std::string::npos || dot == 0) return dos_file_name + "." + token;
  return dos_file_name.substr(0, dot) + "." + token + dos_file_name.substr(dot);
}

std::vector<std::string> ListNames(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool SameFile(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

WorkFiles::WorkFiles(std::string work_directory, SysCalls& sys)
    : work_directory_(std::move(work_directory)), sys_(sys) {
  while (work_directory_.size() > 1 && work_directory_.back() == '/') work_directory_.pop_back();
}

WorkFiles::~WorkFiles() {
  if (lock_fd_ < 0) return;
  ForgetRemoveOnSignal(RemoveOnSignal::WorkFile);
  // A work file that the run leaves behind keeps its lock file, so that the
  // next clean-up finds the run and deletes both.
  bool left_over = false;
  for (const std::string& name : ListNames(work_directory_)) {
    if (TokenOfName(name) == token_ && name != LockFileName(token_)) left_over = true;
  }
  if (!left_over) sys_.Unlink(InDirectory(LockFileName(token_)).c_str());
  sys_.Close(lock_fd_);
}

std::string WorkFiles::InDirectory(const std::string& name) const {
  return work_directory_ + "/" + name;
}

void WorkFiles::TakeLock() {
  int last_error = 0;
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    const std::string token = posix::RandomToken();
    const std::string path = InDirectory(LockFileName(token));
    const int fd =
        sys_.Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      last_error = errno;
      if (last_error == EEXIST) continue;
      break;
    }
    // A clean-up may have taken the fresh file for a dead run's and
    // deleted it before our lock: then the name is no longer ours.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) {
      token_ = token;
      lock_fd_ = fd;
      return;
    }
    last_error = EAGAIN;
    sys_.Close(fd);
  }
  posix::ThrowHostError(last_error, posix::Operation::Create, InDirectory("run.lock"),
                        InDirectory("run.lock"));
}

std::string WorkFiles::HostPathFor(const std::string& dos_file_name) {
  if (lock_fd_ < 0) TakeLock();
  dos_file_names_.insert(dos_file_name);
  std::string path = InDirectory(WorkFileName(dos_file_name, token_));
  // A signal that ends the run takes this run's work file with it.
  NoteRemoveOnSignal(RemoveOnSignal::WorkFile, path.c_str());
  return path;
}

// Holds the lock of a run that has ended, or fails when the run is alive
// or another clean-up holds it. A work file whose lock file has gone gets
// a fresh one, so that two clean-ups never race over it.
int WorkFiles::ClaimEndedRun(const std::string& token) {
  const std::string path = InDirectory(LockFileName(token));
  int fd = sys_.Open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0 && errno == ENOENT) {
    fd = sys_.Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) return fd;
  sys_.Close(fd);
  return -1;
}

void WorkFiles::DeleteAbandoned() {
  const std::vector<std::string> names = ListNames(work_directory_);
  for (const std::string& name : names) {
    if (dos_file_names_.contains(name)) sys_.Unlink(InDirectory(name).c_str());
  }
  std::set<std::string> tokens;
  for (const std::string& name : names) {
    const std::string token = TokenOfName(name);
    if (!token.empty() && token != token_) tokens.insert(token);
  }
  for (const std::string& token : tokens) {
    const int fd = ClaimEndedRun(token);
    if (fd < 0) continue;
    const std::string lock_name = LockFileName(token);
    // Deleting needs only the directory's permission: read-only work files
    // go as well.
    for (const std::string& name : ListNames(work_directory_)) {
      if (name != lock_name && TokenOfName(name) == token) sys_.Unlink(InDirectory(name).c_str());
    }
    sys_.Unlink(InDirectory(lock_name).c_str());
    sys_.Close(fd);
  }
}

}  // namespace zobrix
