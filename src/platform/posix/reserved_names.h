// The names in the work directory that runs keep for their own files, as
// a path the user gives may reach them.
#pragma once

#include <string>

#include "platform/posix/drive_table.h"
#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

// True when the path, as a DOS path on the work drive or a host path, and
// through any symbolic links a commit would follow, names a work file or a
// run's lock in the work directory (existing or not).
bool IsReservedWorkDriveName(SysCalls& sys, const DriveTable& drives, const std::string& path);

}  // namespace zobrix::posix
