// The real POSIX calls behind the file layer's seam.
#include "platform/posix/sys_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zobrix {

namespace {

// Repeats a call that a signal interrupted before it did anything.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace

int SysCalls::Open(const char* path, int flags, mode_t mode) {
  return RetryOnInterrupt([&] { return ::open(path, flags, mode); });
}

int SysCalls::OpenAt(int dir_fd, const char* path, int flags, mode_t mode) {
  return RetryOnInterrupt([&] { return ::openat(dir_fd, path, flags, mode); });
}

ssize_t SysCalls::Read(int fd, void* buffer, size_t count) {
  return RetryOnInterrupt([&] { return ::read(fd, buffer, count); });
}

ssize_t SysCalls::Write(int fd, const void* data, size_t count) {
  return RetryOnInterrupt([&] { return ::write(fd, data, count); });
}

int SysCalls::Fsync(int fd) {
  return RetryOnInterrupt([&] { return ::fsync(fd); });
}

// Not repeated: on Linux the descriptor is gone even when close reports EINTR.
int SysCalls::Close(int fd) {
  return ::close(fd);
}

int SysCalls::Rename(const char* from, const char* to) {
  return ::rename(from, to);
}

int SysCalls::RenameAt(int from_dir_fd, const char* from, int to_dir_fd, const char* to) {
  return ::renameat(from_dir_fd, from, to_dir_fd, to);
}

int SysCalls::LinkAt(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
                     int flags) {
  return ::linkat(old_dir_fd, old_path, new_dir_fd, new_path, flags);
}

int SysCalls::Unlink(const char* path) {
  return ::unlink(path);
}

int SysCalls::UnlinkAt(int dir_fd, const char* path) {
  return ::unlinkat(dir_fd, path, 0);
}

// A wait for the lock that a signal interrupts is taken up again.
int SysCalls::Flock(int fd, int operation) {
  return RetryOnInterrupt([&] { return ::flock(fd, operation); });
}

int SysCalls::Mkdir(const char* path, mode_t mode) {
  return ::mkdir(path, mode);
}

SysCalls& SysCalls::Posix() {
  static SysCalls posix;
  return posix;
}

}  // namespace zobrix
