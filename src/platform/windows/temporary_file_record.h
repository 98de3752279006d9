// The record of a replacement's temporary file, kept in the run's lock so
// that a later run can remove the file when this run was killed.
#pragma once

#include <string>
#include <string_view>

namespace zobrix::windows {

// The bytes of a record: the folder's final path (as the system names it,
// every link resolved) and the name, each ended by a zero byte. Throws
// IoError naming directory\name when the folder cannot be opened; empty
// when the system gives the open folder no final path (Wine names none
// beyond 260 characters).
std::string EncodeTemporaryFileRecord(const std::string& directory, const std::string& name);

// Removes the file a record names, and only a file that is surely one of
// ours: the record is whole, the folder an absolute path, the name of the
// temporary files' pattern, and the name a regular file, no folder and no
// reparse point, whose final path is still the recorded one (no folder on
// the way became a link since). Read-only files go too. Quiet: anything
// else is left as it is.
void RemoveRecordedTemporaryFile(std::string_view record);

}  // namespace zobrix::windows
