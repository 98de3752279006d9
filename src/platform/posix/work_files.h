// Per-run work files: the program's one work file name stands for a file
// of this run's own in the work directory, held by a lock while the run
// lives, so that runs at the same time never share a work file. The lock
// also records the run's named temporary file, if it has one.
#pragma once

#include <string>
#include <string_view>

#include "platform/posix/sys_calls.h"
#include "platform/posix/temporary_file_record.h"
#include "platform/work_file_name.h"

namespace zobrix {

class WorkFiles : public TemporaryFileRecord {
 public:
  WorkFiles(std::string work_directory, SysCalls& sys);
  ~WorkFiles() override;  // releases the lock
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;

  // True for the work file's name (in any letter case, as on DOS).
  static bool IsWorkFileName(std::string_view dos_file_name);
  // The host name of this run's work file once the run holds its lock;
  // before that, the bare work-file name (no run has made it).
  std::string HostPathOfWorkFile();
  // Takes the lock, if not yet held, so that records can be kept.
  void HoldLock();
  // Deletes the work files and locks of runs that have ended (found by
  // their own name patterns only), read-only ones included, and the
  // temporary file that such a run's lock records; this run's own files
  // are left alone, and so is every other name. A work file under the bare
  // name (as a run without a name of its own left it) is held by nobody
  // and goes too.
  void DeleteAbandoned();

  void NoteTemporaryFile(const std::string& directory, const std::string& name) override;
  void ForgetTemporaryFile() noexcept override;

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

}  // namespace zobrix
