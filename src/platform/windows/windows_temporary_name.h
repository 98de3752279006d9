// Names of the temporary files that a commit writes beside its destination.
#pragma once

#include <string>
#include <string_view>

namespace zobrix::windows {

// ".zobrix-<16 hex digits>.tmp": the only names a temporary file gets.
std::string MakeTemporaryFileName();
// True for a name of that pattern exactly (lower-case digits, no folder).
bool IsTemporaryFileName(std::string_view name);

}  // namespace zobrix::windows
