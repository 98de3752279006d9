// Temporary file names from the system's random numbers.
#include "platform/windows/windows_temporary_name.h"

#include "platform/windows/windows_random_token.h"

namespace zobrix::windows {

std::string MakeTemporaryFileName() {
  return TemporaryFileNameOf(RandomToken());
}

}  // namespace zobrix::windows
