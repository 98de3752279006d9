// Random tokens from the system, for names that must not collide.
#pragma once

#include <string>

namespace zobrix::windows {

// 16 random lower-case hex digits.
std::string RandomToken();
// A temporary file name of a fresh random token.
std::string MakeTemporaryFileName();

}  // namespace zobrix::windows
