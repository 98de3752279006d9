// The POSIX calls that the file layer makes, behind a seam so that tests
// can make the n-th call of a kind fail, or change a file at a chosen call.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

namespace zobrix::posix {

class SysCalls {
 public:
  virtual ~SysCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int OpenAt(int dir_fd, const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, size_t count);
  virtual ssize_t Write(int fd, const void* data, size_t count);
  virtual ssize_t PRead(int fd, void* buffer, size_t count, off_t offset);
  virtual ssize_t PWrite(int fd, const void* data, size_t count, off_t offset);
  virtual off_t Lseek(int fd, off_t offset, int whence);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  // fcntl(2) F_GETFL and F_SETFL.
  virtual int GetStatusFlags(int fd);
  virtual int SetStatusFlags(int fd, int flags);
  virtual int RenameAt(int from_dir_fd, const char* from, int to_dir_fd, const char* to);
  virtual int LinkAt(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
                     int flags);
  virtual int Unlink(const char* path);
  virtual int UnlinkAt(int dir_fd, const char* path);
  virtual ssize_t Readlink(const char* path, char* buffer, size_t size);
  // realpath(3) into a buffer of PATH_MAX bytes.
  virtual char* RealPath(const char* path, char* resolved);
  virtual int Access(const char* path, int mode);
  // flock(2): the advisory lock of a run that changes the file.
  virtual int Flock(int fd, int operation);
  virtual int Mkdir(const char* path, mode_t mode);

  // File status and permission bits.
  virtual int Stat(const char* path, struct stat* st);
  virtual int Lstat(const char* path, struct stat* st);
  virtual int Fstat(int fd, struct stat* st);
  virtual int FstatAt(int dir_fd, const char* path, struct stat* st, int flags);
  virtual int Chmod(const char* path, mode_t mode);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  // statfs(2): the file system a path lies on.
  virtual int Statfs(const char* path, struct statfs* fs);

  // Directory streams.
  virtual DIR* OpenDir(const char* path);
  // The next entry, or nullptr at the end (errno unchanged) or on failure.
  virtual dirent* ReadDir(DIR* dir);
  virtual int CloseDir(DIR* dir);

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
