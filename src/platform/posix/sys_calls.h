// The POSIX calls that the file layer makes, behind a seam so that tests
// can make the n-th call of a kind fail, or change a file at a chosen call.
// The real calls are the defaults, one line each.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace zobrix::posix {

// Repeats a call that a signal interrupted before it did anything.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

class SysCalls {
 public:
  virtual ~SysCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode) {
    return RetryOnInterrupt([&] { return ::open(path, flags, mode); });
  }
  virtual int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) {
    return RetryOnInterrupt([&] { return ::openat(dir_fd, path, flags, mode); });
  }
  virtual ssize_t Read(int fd, void* buffer, size_t count) {
    return RetryOnInterrupt([&] { return ::read(fd, buffer, count); });
  }
  virtual ssize_t Write(int fd, const void* data, size_t count) {
    return RetryOnInterrupt([&] { return ::write(fd, data, count); });
  }
  virtual ssize_t PRead(int fd, void* buffer, size_t count, off_t offset) {
    return RetryOnInterrupt([&] { return ::pread(fd, buffer, count, offset); });
  }
  virtual ssize_t PWrite(int fd, const void* data, size_t count, off_t offset) {
    return RetryOnInterrupt([&] { return ::pwrite(fd, data, count, offset); });
  }
  virtual off_t Lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
  virtual int Ftruncate(int fd, off_t length) {
    return RetryOnInterrupt([&] { return ::ftruncate(fd, length); });
  }
  virtual int Fsync(int fd) {
    return RetryOnInterrupt([&] { return ::fsync(fd); });
  }
  // Not repeated: on Linux the descriptor is gone even when close reports
  // EINTR.
  virtual int Close(int fd) { return ::close(fd); }
  virtual int RenameAt(int from_dir_fd, const char* from, int to_dir_fd, const char* to) {
    return ::renameat(from_dir_fd, from, to_dir_fd, to);
  }
  virtual int LinkAt(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
                     int flags) {
    return ::linkat(old_dir_fd, old_path, new_dir_fd, new_path, flags);
  }
  virtual int Unlink(const char* path) { return ::unlink(path); }
  virtual int UnlinkAt(int dir_fd, const char* path) { return ::unlinkat(dir_fd, path, 0); }
  virtual ssize_t Readlink(const char* path, char* buffer, size_t size) {
    return ::readlink(path, buffer, size);
  }
  // realpath(3) into a buffer of PATH_MAX bytes.
  virtual char* RealPath(const char* path, char* resolved) { return ::realpath(path, resolved); }
  // flock(2): the advisory lock of a run that changes the file. A wait for
  // the lock that a signal interrupts is taken up again.
  virtual int Flock(int fd, int operation) {
    return RetryOnInterrupt([&] { return ::flock(fd, operation); });
  }
  virtual int Mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }

  // File status and permission bits.
  virtual int Stat(const char* path, struct stat* st) { return ::stat(path, st); }
  virtual int Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
  virtual int Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
  virtual int FstatAt(int dir_fd, const char* path, struct stat* st, int flags) {
    return ::fstatat(dir_fd, path, st, flags);
  }
  virtual int Chmod(const char* path, mode_t mode) { return ::chmod(path, mode); }
  virtual int Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
  virtual int Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

  // A directory stream; read and closed with readdir and closedir.
  virtual DIR* OpenDir(const char* path) { return ::opendir(path); }

  // Extended attributes.
  virtual ssize_t Flistxattr(int fd, char* list, size_t size);
  virtual ssize_t Listxattr(const char* path, char* list, size_t size);
  virtual ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size);
  virtual ssize_t Getxattr(const char* path, const char* name, void* value, size_t size);
  virtual int Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
  virtual int Fremovexattr(int fd, const char* name);

  // ioctl(2) FS_IOC_GETFLAGS and FS_IOC_SETFLAGS: the flags that chattr(1)
  // sets (FS_NODUMP_FL and the others of <linux/fs.h>).
  virtual int GetFileFlags(int fd, int* flags);
  virtual int SetFileFlags(int fd, int flags);

  // The real calls; the default for every file layer.
  static SysCalls& Posix();
};

}  // namespace zobrix::posix
