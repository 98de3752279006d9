// The permission bits of a file, on POSIX hosts only.
#include "support/file_mode.h"

#include <sys/stat.h>

#include <stdexcept>

namespace zobrix::testing {

mode_t FileMode(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
  return st.st_mode & 07777;
}

}  // namespace zobrix::testing
