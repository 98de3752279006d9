// The real POSIX calls behind the file layer's seam.
#include "platform/posix/sys_calls.h"

#include <fcntl.h>
#if !defined(__EMSCRIPTEN__)
#include <linux/fs.h>
#endif
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace zobrix::posix {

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

ssize_t SysCalls::PRead(int fd, void* buffer, size_t count, off_t offset) {
  return RetryOnInterrupt([&] { return ::pread(fd, buffer, count, offset); });
}

ssize_t SysCalls::PWrite(int fd, const void* data, size_t count, off_t offset) {
  return RetryOnInterrupt([&] { return ::pwrite(fd, data, count, offset); });
}

off_t SysCalls::Lseek(int fd, off_t offset, int whence) {
  return ::lseek(fd, offset, whence);
}

int SysCalls::Ftruncate(int fd, off_t length) {
  return RetryOnInterrupt([&] { return ::ftruncate(fd, length); });
}

int SysCalls::GetStatusFlags(int fd) {
  return ::fcntl(fd, F_GETFL);
}

int SysCalls::SetStatusFlags(int fd, int flags) {
  return ::fcntl(fd, F_SETFL, flags);
}

ssize_t SysCalls::Readlink(const char* path, char* buffer, size_t size) {
  return ::readlink(path, buffer, size);
}

char* SysCalls::RealPath(const char* path, char* resolved) {
  return ::realpath(path, resolved);
}

int SysCalls::Access(const char* path, int mode) {
  return ::access(path, mode);
}

int SysCalls::Stat(const char* path, struct stat* st) {
  return ::stat(path, st);
}

int SysCalls::Lstat(const char* path, struct stat* st) {
  return ::lstat(path, st);
}

int SysCalls::Fstat(int fd, struct stat* st) {
  return ::fstat(fd, st);
}

int SysCalls::FstatAt(int dir_fd, const char* path, struct stat* st, int flags) {
  return ::fstatat(dir_fd, path, st, flags);
}

int SysCalls::Chmod(const char* path, mode_t mode) {
  return ::chmod(path, mode);
}

int SysCalls::Fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}

int SysCalls::Fchown(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}

int SysCalls::Statfs(const char* path, struct statfs* fs) {
  return ::statfs(path, fs);
}

DIR* SysCalls::OpenDir(const char* path) {
  return ::opendir(path);
}

dirent* SysCalls::ReadDir(DIR* dir) {
  return ::readdir(dir);
}

int SysCalls::CloseDir(DIR* dir) {
  return ::closedir(dir);
}

#if defined(__EMSCRIPTEN__)
// Emscripten declares the extended attribute calls but has none: they fail
// as Linux's do on a file system without attributes.
ssize_t SysCalls::Flistxattr(int, char*, size_t) {
  errno = ENOTSUP;
  return -1;
}

ssize_t SysCalls::Listxattr(const char*, char*, size_t) {
  errno = ENOTSUP;
  return -1;
}

ssize_t SysCalls::Fgetxattr(int, const char*, void*, size_t) {
  errno = ENOTSUP;
  return -1;
}

ssize_t SysCalls::Getxattr(const char*, const char*, void*, size_t) {
  errno = ENOTSUP;
  return -1;
}

int SysCalls::Fsetxattr(int, const char*, const void*, size_t, int) {
  errno = ENOTSUP;
  return -1;
}

int SysCalls::Fremovexattr(int, const char*) {
  errno = ENOTSUP;
  return -1;
}

// Nor file flags.
int SysCalls::GetFileFlags(int, int*) {
  errno = ENOTTY;
  return -1;
}

int SysCalls::SetFileFlags(int, int) {
  errno = ENOTTY;
  return -1;
}
#else
ssize_t SysCalls::Flistxattr(int fd, char* list, size_t size) {
  return ::flistxattr(fd, list, size);
}

ssize_t SysCalls::Listxattr(const char* path, char* list, size_t size) {
  return ::listxattr(path, list, size);
}

ssize_t SysCalls::Fgetxattr(int fd, const char* name, void* value, size_t size) {
  return ::fgetxattr(fd, name, value, size);
}

ssize_t SysCalls::Getxattr(const char* path, const char* name, void* value, size_t size) {
  return ::getxattr(path, name, value, size);
}

int SysCalls::Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  return ::fsetxattr(fd, name, value, size, flags);
}

int SysCalls::Fremovexattr(int fd, const char* name) {
  return ::fremovexattr(fd, name);
}

int SysCalls::GetFileFlags(int fd, int* flags) {
  return RetryOnInterrupt([&] { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); });
}

int SysCalls::SetFileFlags(int fd, int flags) {
  return RetryOnInterrupt([&] { return ::ioctl(fd, FS_IOC_SETFLAGS, &flags); });
}
#endif

SysCalls& SysCalls::Posix() {
  static SysCalls posix;
  return posix;
}

}  // namespace zobrix::posix
