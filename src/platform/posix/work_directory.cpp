// Creation and trust check of the work drive's directory.
#include "platform/posix/work_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/dos_errors.h"
#include "platform/posix/support.h"

namespace zobrix::posix {

namespace {

constexpr char WorkDriveRoot[] = "C:\\";

[[noreturn]] void ThrowUntrusted(const std::string& directory, const char* why) {
  throw IoError(DosError::AccessDenied, WorkDriveRoot,
                "the work directory " + directory + " " + why);
}

// Another user who may write the directory could plant or swap the run's
// files in it.
void CheckTrusted(const std::string& directory, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) {
    ThrowHostError(ENOTDIR, Operation::Create, WorkDriveRoot, directory);
  }
  if (st.st_uid != ::geteuid()) ThrowUntrusted(directory, "belongs to another user");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ThrowUntrusted(directory, "may be written by group or others");
  }
}

}  // namespace

bool CheckWorkDirectoryIfPresent(const std::string& directory, SysCalls& sys) {
  struct stat st;
  if (sys.Stat(directory.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    ThrowHostError(errno, Operation::Create, WorkDriveRoot, directory);
  }
  CheckTrusted(directory, st);
  return true;
}

void EnsureWorkDirectory(const std::string& directory, SysCalls& sys) {
  // Mostly it is there already: one look instead of a mkdir per component.
  if (CheckWorkDirectoryIfPresent(directory, sys)) return;
  const std::string absolute = AbsoluteHostPath(directory);
  std::string partial;
  std::size_t start = 0;
  while (start < absolute.size()) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    if (end > start) {
      partial += "/" + absolute.substr(start, end - start);
      if (sys.Mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
        // The reason is mkdir's: a later look must not replace it.
        const int error = errno;
        struct stat st;
        // A component that exists but cannot be written by us is fine.
        if (sys.Stat(partial.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
          ThrowHostError(error, Operation::Create, WorkDriveRoot, partial);
        }
      }
    }
    start = end + 1;
  }
  if (!CheckWorkDirectoryIfPresent(absolute, sys)) {
    ThrowHostError(ENOENT, Operation::Create, WorkDriveRoot, absolute);
  }
}

}  // namespace zobrix::posix
