// The calls of the seam that Emscripten lacks: extended attributes and
// file flags.
#include "platform/posix/sys_calls.h"

#if !defined(__EMSCRIPTEN__)
#include <linux/fs.h>
#endif
#include <sys/ioctl.h>
#include <sys/xattr.h>

#include <cerrno>

namespace zobrix::posix {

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
  // The errno that Linux's ioctl gives when a file does not support the request.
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
  // Follows a symbolic link at the end of the path, as Getxattr does, so the names are those of
  // the target.
  return ::listxattr(path, list, size);
}

ssize_t SysCalls::Fgetxattr(int fd, const char* name, void* value, size_t size) {
  return ::fgetxattr(fd, name, value, size);
}

ssize_t SysCalls::Getxattr(const char* path, const char* name, void* value, size_t size) {
  return ::getxattr(path, name, value, size);
}

int SysCalls::Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  // flags passes through unchanged: 0 creates or replaces the attribute, and XATTR_CREATE or
  // XATTR_REPLACE allows just one of the two.
  return ::fsetxattr(fd, name, value, size, flags);
}

int SysCalls::Fremovexattr(int fd, const char* name) {
  return ::fremovexattr(fd, name);
}

int SysCalls::GetFileFlags(int fd, int* flags) {
  return RetryOnInterrupt([&] { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); });
}

int SysCalls::SetFileFlags(int fd, int flags) {
  // The request takes a pointer, hence the address of the parameter, which outlives every repeat.
  // It sets the whole flag word, so to change one flag a caller starts from what GetFileFlags
  // returned.
  return RetryOnInterrupt([&] { return ::ioctl(fd, FS_IOC_SETFLAGS, &flags); });
}
#endif

SysCalls& SysCalls::Posix() {
  // Built on the first call and shared by all later ones; the class has no data members, so
  // sharing it carries no state between users.
  static SysCalls posix;
  return posix;
}

}  // namespace zobrix::posix
