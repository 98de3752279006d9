// Per-run work files: the program's one work file name stands for a file
// of this run's own in the work directory, held by a lock while the run
// lives, so that runs at the same time never share a work file. The lock
// also records the run's named temporary file, if it has one.
#pragma once

#include <string>

#include "platform/files/work_file_name.h"
#include "platform/posix/sys_calls.h"
#include "platform/posix/temporary_file_record.h"

namespace zobrix::posix {

class WorkFiles {
 public:
  WorkFiles(std::string work_directory, SysCalls& sys);
  // Deletes the run's work file, then its lock: every ending leaves none.
  ~WorkFiles();
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;

  // The host name of this run's work file once the run holds its lock;
  // before that, the bare work-file name (no run has made it).
  std::string HostPathOfWorkFile();
  // Takes the lock, if not yet held, so that records can be kept, and
  // then clears what ended runs left (DeleteAbandoned).
  void HoldLock();
  // For each run that has ended, known by its lock (a regular file of the
  // lock pattern that no live run holds), deletes its work file, read-only
  // or not, the temporary file its lock records, and the lock. This run's
  // own files are left alone, and so is every name no such lock names.
  void DeleteAbandoned();

  // A replacement's temporary file is about to get a name (before it is
  // created, so that no kill comes between): the lock records it.
  // directory: absolute; name: a temporary file name. Throws IoError when
  // the record cannot be kept.
  void NoteTemporaryFile(const std::string& directory, const std::string& name);
  // The name has gone again.
  void ForgetTemporaryFile() noexcept;

 private:
  std::string InDirectory(const std::string& name) const;
  void TakeLock();
  int ClaimEndedRun(const std::string& token);

  std::string work_directory_;
  SysCalls& sys_;
  std::string token_;
  int lock_fd_ = -1;
  bool lock_holds_record_ = false;  // a temporary file is recorded in the lock
  bool work_file_named_ = false;
};

}  // namespace zobrix::posix
