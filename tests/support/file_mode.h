// The permission bits of a file, on POSIX hosts only.
#pragma once

#include <sys/types.h>

#include <string>

namespace zobrix::testing {

mode_t FileMode(const std::string& path);  // permission bits

}  // namespace zobrix::testing
