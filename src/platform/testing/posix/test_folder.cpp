// A test's own folder on POSIX: mkdtemp below TMPDIR, mode 0700.
#include "platform/testing/test_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>

namespace zobrix {

std::string MakeTestFolder(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a test folder below " + pattern);
  }
  return pattern;
}

}  // namespace zobrix
