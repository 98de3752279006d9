// The lock that makes one user's runs take turns on a file they change, as
// on Linux: a lock file in the user's own work folder, named by the file's
// volume and index. It is opened without sharing, so one run at a time
// holds it, and deleted when its handle closes, however the run ends. Only
// this user can open it: no other user and no other program that merely
// opens the file (and could lock its bytes) can keep a run waiting.
#pragma once

#include <memory>
#include <string>

#include "platform/files/file.h"
#include "platform/files/file_types.h"
#include "platform/files/lock_wait.h"
#include "platform/windows/win32_calls.h"

namespace zobrix::windows {

// Takes the lock of the file with this identity, waiting as WaitForLock
// does (the reason, when it gives up: another ZOBRIX run holds the file).
// work_directory: the work folder, made already; path: the file as the
// program names it.
std::unique_ptr<FileHold> TakeWindowsInputLock(Win32Calls& calls, WaitClock& clock,
                                               const std::string& work_directory,
                                               const FileStamp& identity, LockWait wait,
                                               const LockWaitNotice& notice,
                                               const std::string& path);

}  // namespace zobrix::windows
