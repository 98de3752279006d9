// Per-run work files: the program's one work file name stands for a file
// of this run's own in the work directory, held by a lock while the run
// lives, so that runs at the same time never share a work file.
#pragma once

#include <set>
#include <string>

#include "platform/posix/sys_calls.h"

namespace zobrix {

class WorkFiles {
 public:
  WorkFiles(std::string work_directory, SysCalls& sys);
  ~WorkFiles();  // releases the lock
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;

  // The host name of this run's work file for the DOS name the program
  // uses (the file name part of its work file path). Takes the lock on
  // first use.
  std::string HostPathFor(const std::string& dos_file_name);
  // Deletes every work file in the work directory that no live run holds,
  // read-only ones included; this run's own file is left alone. A file
  // under the bare name the program uses (as a run without a name of its
  // own left it) is held by nobody and goes too.
  void DeleteAbandoned();

 private:
  std::string InDirectory(const std::string& name) const;
  void TakeLock();
  int ClaimEndedRun(const std::string& token);

  std::string work_directory_;
  SysCalls& sys_;
  std::string token_;
  int lock_fd_ = -1;
  std::set<std::string> dos_file_names_;  // the names asked for so far
};

}  // namespace zobrix
