// Temporary file names from the system's random numbers.
#include "platform/windows/temporary_name.h"

#include "platform/windows/random_token.h"

namespace zobrix::windows {

std::string MakeTemporaryFileName() {
  return TemporaryFileNameOf(RandomToken());
}

}  // namespace zobrix::windows
