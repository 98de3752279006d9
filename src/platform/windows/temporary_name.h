// Names of the temporary files that a commit writes beside its destination.
#pragma once

#include <string>

#include "platform/files/temporary_file_name.h"

namespace zobrix::windows {

// A temporary file name of a fresh random token.
std::string MakeTemporaryFileName();
using zobrix::IsTemporaryFileName;

}  // namespace zobrix::windows
