// The lock that makes one user's runs take turns on a file they change: a
// lock file in the user's private work directory, named by the file's
// device and inode. Only this user's ZOBRIX runs can open it, so no other
// user and no other program can keep a run waiting, and a reader of the
// file never stands in its way.
#pragma once

#include <memory>
#include <string>

#include "platform/files/file.h"
#include "platform/files/file_types.h"
#include "platform/files/lock_wait.h"
#include "platform/files/work_file_name.h"
#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

// The lock file that fd holds is still the one under its name (its holder
// may have removed it, and another run made a new one, meanwhile).
bool IsStillNamed(SysCalls& sys, int fd, const std::string& path);
// flock's errors where the file system keeps no locks at all.
bool IsLockingUnsupported(int error);

// Takes the lock of the file with this identity, waiting as WaitForLock
// does (the reason, when it gives up: another ZOBRIX run holds the file);
// nullptr where the work directory's file system has no locks, and then
// nothing is left there. path: the file as the program names it.
std::unique_ptr<FileHold> TakeInputLock(SysCalls& sys, WaitClock& clock,
                                        const std::string& work_directory,
                                        const FileStamp& identity, LockWait wait,
                                        const LockWaitNotice& notice, const std::string& path);

// Removes the lock files that no run holds: those of runs that were killed
// while they held one.
void DeleteIdleInputLocks(SysCalls& sys, const std::string& work_directory);

}  // namespace zobrix::posix
