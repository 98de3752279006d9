// The names of the temporary files a commit writes beside its destination,
// and the record of one that a run's lock keeps: the same on every host.
#pragma once

#include <string>
#include <string_view>

namespace zobrix {

// ".zobrix-<token>.tmp" for a token of 16 lower-case hex digits: the only
// names a temporary file gets.
std::string TemporaryFileNameOf(std::string_view token);
// True for a name of that pattern exactly (no folder).
bool IsTemporaryFileName(std::string_view name);

// The folder and the name of a record: each ended by a zero byte, nothing
// after them, the name a temporary file name. False for anything else;
// whether the folder is absolute is the host's to check.
bool SplitTemporaryFileRecord(std::string_view record, std::string& directory, std::string& name);

}  // namespace zobrix
