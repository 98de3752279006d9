// Per-run work files on Windows: the program's one work file name stands
// for a file of this run's own in the work folder, held by a lock while
// the run lives, so that runs at the same time never share a work file.
// The lock also records the run's named temporary file, if it has one.
#pragma once

#include <string>
#include <string_view>

#include "platform/windows/scoped_handle.h"
#include "platform/windows/work_directory.h"

namespace zobrix::windows {

class WindowsWorkFiles {
 public:
  // work_directory: absolute, in UTF-8 (WindowsWorkDirectory()).
  explicit WindowsWorkFiles(std::string work_directory);
  // Deletes the run's work file, then releases and removes the lock; only
  // a work file that cannot be deleted keeps its lock, for a later
  // clean-up.
  ~WindowsWorkFiles();
  WindowsWorkFiles(const WindowsWorkFiles&) = delete;
  WindowsWorkFiles& operator=(const WindowsWorkFiles&) = delete;

  // True for a name in the work folder that runs keep for their own files,
  // in any letter case: the work file's, a run's work file or lock, a
  // file's lock.
  static bool IsRunFileName(std::wstring_view name);
  // The work folder, as given.
  const std::wstring& directory() const { return work_directory_; }
  // The host path of this run's work file once the run holds its lock;
  // before that, the work folder's file under the bare name (no run has
  // made it). The run's own is noted for removal when the run is stopped.
  std::string HostPathOfWorkFile();
  // Creates the work folder and its missing parents (once a run). Throws
  // IoError naming C:\ when it cannot be made or is no folder.
  void EnsureWorkDirectory();
  // Makes the work folder and takes the run's lock, if not yet held: a
  // lock file of the run's own, open without sharing for as long as the
  // process lives, however it ends. Then clears what ended runs left
  // (DeleteAbandoned). Throws IoError when it cannot take the lock.
  void HoldLock();
  // For each run that has ended, known by its lock (a plain file of the
  // lock pattern, no larger than a record, that no live run holds open),
  // deletes its work file, read-only or not, the temporary file its lock
  // records, and the lock. This run's own files are left alone, and so is
  // every name no such lock names. Quiet.
  void DeleteAbandoned();

  // Records the replacement's temporary file in the lock, before the file
  // is created (directory: absolute). Throws IoError when the folder
  // cannot be opened or the lock not written; a folder the system gives
  // no final path is left unrecorded.
  void NoteTemporaryFile(const std::string& directory, const std::string& name);
  void ForgetTemporaryFile() noexcept;

 private:
  std::wstring InDirectory(std::string_view name) const;
  void TakeLock();
  void RemoveEndedRun(const std::string& token);

  std::wstring work_directory_;
  std::string token_;
  ScopedHandle lock_;
  bool directory_made_ = false;
  bool work_file_named_ = false;
};

}  // namespace zobrix::windows
