// DOS error numbers for host errors, and host path helpers.
#include "platform/posix/support.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/files/work_file_name.h"

namespace zobrix::posix {

// Translates what the host reports into DOS terms: errno values become DosError numbers, stat
// results become stamps and attributes, and host paths are taken apart as text.
// ThrowIfOutOfDescriptors throws through ThrowHostError, which takes its number from this switch;
// ThrowIfPathUnusable bypasses both to throw a type of its own that RethrowIfPathUnusable can pick
// out later. The path helpers share WithoutTrailingSlashes, so a trailing slash changes neither
// the parent nor the last component. ENOENT is the one case here that looks at the disk again.
DosError DosErrorFor(int error_number, Operation operation, const std::string& host_path) {
  switch (error_number) {
    case ENOENT: {
      std::error_code error;
      const bool parent_there = std::filesystem::is_directory(ParentDirectory(host_path), error);
      return parent_there ? DosError::FileNotFound : DosError::PathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::PathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
      return DosError::AccessDenied;
    case EROFS:
      return DosError::DiskWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosError::DiskWriteError;
    case EBADF:
      // Writing to a file opened for reading only is refused as on DOS.
      return operation == Operation::Write ? DosError::AccessDenied : DosError::FileNotOpen;
    case EIO:
      return DeviceFaultErrorFor(operation);
    default:
      return DefaultErrorFor(operation);
  }
}

void ThrowHostError(int error_number, Operation operation, const std::string& program_path,
                    const std::string& host_path) {
  // error_number is a copy, so the directory check inside DosErrorFor may change errno without
  // changing the reason text.
  throw IoError(DosErrorFor(error_number, operation, host_path), program_path,
                std::strerror(error_number));
}

FileStamp StampOfStatus(const struct stat& st) {
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  // The cast comes before the multiplication so that the product is computed in 64 bits; 2 s and 5
  // ns give 2'000'000'005.
  stamp.modified_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  stamp.changed_ns =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return stamp;
}

void ThrowIfOutOfDescriptors(int error_number, const std::string& program_path,
                             const std::string& host_path) {
  // Any other error returns normally, and the caller still has to deal with it.
  if (error_number == EMFILE || error_number == ENFILE) {
    ThrowHostError(error_number, Operation::Open, program_path, host_path);
  }
}

void ThrowIfPathUnusable(int error_number, const std::string& program_path) {
  if (error_number == ENAMETOOLONG || error_number == ELOOP) {
    // The number matches what DosErrorFor gives for these two errors; only the exception's type
    // sets them apart.
    throw UnusablePathError(DosError::PathNotFound, program_path, std::strerror(error_number));
  }
}

void RethrowIfPathUnusable(const IoError& error) {
  // Throwing through the derived pointer keeps the type; throwing the IoError reference would
  // slice it. Any other IoError makes the cast null and the function returns.
  if (const auto* unusable = dynamic_cast<const UnusablePathError*>(&error)) throw *unusable;
}

bool IsReadOnlyMode(mode_t mode) {
  // One write bit is enough to make this false: 0444 is read-only, 0464 is not.
  return (mode & 0222) == 0;
}

mode_t ModeForAttributes(mode_t current_mode, const Attributes& attributes) {
  // A host_mode of 0 counts as none saved, and the attribute byte decides below.
  if (attributes.host_mode != 0) return static_cast<mode_t>(attributes.host_mode & 07777);
  const mode_t permissions = current_mode & 07777;
  if (attributes.byte & attribute::ReadOnly) return permissions & ~static_cast<mode_t>(0222);
  // Only a mode without any write bit changes: 0444 becomes 0644, while 0464 stays as it is.
  return IsReadOnlyMode(permissions) ? (permissions | S_IWUSR) : permissions;
}

Attributes AttributesOf(const struct stat& st, const std::string& name) {
  Attributes attributes;
  // The mask drops the file type bits but keeps set-user-ID, set-group-ID and sticky.
  attributes.host_mode = st.st_mode & 07777;
  if (S_ISREG(st.st_mode)) attributes.byte |= attribute::Archive;
  if (S_ISDIR(st.st_mode)) attributes.byte |= attribute::Directory;
  if (IsReadOnlyMode(st.st_mode)) attributes.byte |= attribute::ReadOnly;
  if (IsHiddenName(name)) attributes.byte |= attribute::Hidden;
  return attributes;
}

// The size test keeps the root, so "//" becomes "/", and it also keeps back() from being called on
// an empty path.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ParentDirectory(const std::string& host_path) {
  const std::string path = WithoutTrailingSlashes(host_path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // The slash at 0 is itself the parent: "/a" gives "/", where the substr below would give an
  // empty string. "/a/b/" gives "/a".
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LastComponent(const std::string& host_path) {
  const std::string path = WithoutTrailingSlashes(host_path);
  const std::size_t slash = path.rfind('/');
  // The root has no last component and gives an empty string.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsHiddenName(const std::string& name) {
  return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

std::string WorkingDirectory() {
  std::error_code error;
  std::string directory = std::filesystem::current_path(error).string();
  if (error) throw IoError(DosError::PathNotFound, ".", error.message());
  return directory;
}

std::string AbsoluteHostPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  const std::string cwd = WorkingDirectory();
  if (path.empty()) return cwd;
  // A working directory of "/" already ends in the separator. The parts are only joined: "." and
  // ".." stay in the result.
  return cwd == "/" ? "/" + path : cwd + "/" + path;
}

std::string RandomToken() {
  std::uint64_t bits = 0;
  // One call to the kernel's generator; std::random_device asks the CPU
  // once per digit, which a virtual machine may trap at a tenth of a
  // millisecond each.
#if defined(__EMSCRIPTEN__)
  // Emscripten has getentropy, not getrandom.
  const bool filled = ::getentropy(&bits, sizeof bits) == 0;
#else
  // A short count is treated like a failure, so bits is never used half filled.
  const bool filled = ::getrandom(&bits, sizeof bits, 0) == static_cast<ssize_t>(sizeof bits);
#endif
  if (!filled) {
    std::random_device device;
    // Each draw gives 32 bits; widening the first before the shift keeps its bits from being lost.
    bits = (std::uint64_t{device()} << 32) | device();
  }
  return TokenOf(bits);
}

}  // namespace zobrix::posix
