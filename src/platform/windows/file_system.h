// The DOS file services on Windows: the real drives, the run's work file
// under %LOCALAPPDATA%\zobrix, and replacements committed by one move.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/windows/win32_calls.h"
#include "platform/windows/work_files.h"

namespace zobrix::windows {

class WindowsFileSystem : public FileSystem {
 public:
  explicit WindowsFileSystem(std::string work_directory, Win32Calls& calls = Win32Calls::System());

  std::optional<File> TryOpenRead(const std::string& path) override;
  std::optional<File> TryOpenLocked(const std::string& path, LockWait wait,
                                    const LockWaitNotice& notice) override;
  File OpenRead(const std::string& path) override;
  File Create(const std::string& path) override;
  ReplacementFile CreateReplacement(const std::string& path,
                                    ReadOnlyDestination read_only = ReadOnlyDestination::Refuse,
                                    LinkRule links = LinkRule::Follow) override;
  void PrepareReplacements() override;
  void Delete(const std::string& path) override;
  std::optional<Attributes> GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, Attributes attributes) override;
  DirectorySearch SearchDirectory(const std::string& pattern, std::uint8_t mask,
                                  NameMatch match = NameMatch::Pattern) override;
  std::string CurrentDirectory() override;
  std::string ExpandPath(const std::string& path) override;
  CdromDrives QueryCdromDrives() const override;
  void DeleteAbandonedWorkFiles() override;
  bool IsReservedName(const std::string& path) override;
  std::string HostFileOf(const std::string& path) override;

  // True for the run's work file, "C:\" and the work file's name.
  static bool IsWorkFilePath(const std::string& path);
  // The clock of the wait for another run's lock (tests run their own).
  void SetWaitClock(WaitClock& clock) { wait_clock_ = &clock; }
  // The host path behind a path as the program names it, as the wide file
  // functions take it: the work file is this run's own; every other path
  // is itself.
  std::wstring HostPath(const std::string& path);

 private:
  // A quiet open for reading of a host path; path: the name the program
  // knows it by. no_follow: a reparse point is not opened.
  std::optional<File> TryOpenHostFile(const std::wstring& host, const std::string& path,
                                      bool no_follow);
  // The file a reparse point at host leads to, for a replacement.
  std::wstring FinalPathOf(const std::wstring& host, const std::string& path);

  Win32Calls& calls_;
  std::string work_directory_;
  WindowsWorkFiles work_files_;
  WaitClock* wait_clock_ = &WaitClock::System();
};

}  // namespace zobrix::windows
