// The record of a replacement's named temporary file, kept in the run's
// lock so that a later run can remove the file when this run was killed.
#pragma once

#include <string>
#include <string_view>

#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

// The bytes of a record: the directory's real path and the name, each
// ended by a zero byte. Empty when the directory has no real path.
std::string EncodeTemporaryFileRecord(SysCalls& sys, const std::string& directory,
                                      const std::string& name);

// Removes the file a record names, and only a file that is surely one of
// ours: the record is whole, the name has the temporary files' pattern,
// the directory is opened without following a link at its end, and the
// name is a regular file of this user, itself no link. Quiet: anything
// else is left as it is.
void RemoveRecordedTemporaryFile(SysCalls& sys, std::string_view record);

}  // namespace zobrix::posix
