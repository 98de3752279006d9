// The handful of POSIX calls that the file layer makes, behind a seam so
// that tests can make the n-th write, flush or rename fail, or change a
// file at a chosen call.
#pragma once

#include <sys/types.h>

namespace zobrix {

class SysCalls {
 public:
  virtual ~SysCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int OpenAt(int dir_fd, const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, size_t count);
  virtual ssize_t Write(int fd, const void* data, size_t count);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int RenameAt(int from_dir_fd, const char* from, int to_dir_fd, const char* to);
  virtual int LinkAt(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
                     int flags);
  virtual int Unlink(const char* path);
  virtual int UnlinkAt(int dir_fd, const char* path);
  // flock(2): the advisory lock of a run that changes the file.
  virtual int Flock(int fd, int operation);
  virtual int Mkdir(const char* path, mode_t mode);

  // The real calls; the default for every file layer.
  static SysCalls& Posix();
};

}  // namespace zobrix
