// The DOS file services on POSIX: drive letters over host directories, the
// per-run work files, and replacements committed by one rename.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/sys_calls.h"
#include "platform/posix/work_files.h"

namespace zobrix::posix {

class PosixFileSystem : public FileSystem {
 public:
  // Over a drive table that the caller keeps.
  explicit PosixFileSystem(DriveTable& drives, SysCalls& sys = SysCalls::Posix());
  // Over a drive table of its own.
  explicit PosixFileSystem(std::unique_ptr<DriveTable> drives, SysCalls& sys = SysCalls::Posix());
  // A work directory that this run made and left empty goes again.
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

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
  bool MayBeCdromDrive(char letter) const override { return drives_.MayBeCdromDrive(letter); }
  void DeleteAbandonedWorkFiles() override;
  // As a DOS path on the work drive or a host path, through the links a
  // commit would follow, existing or not.
  bool IsReservedName(const std::string& path) override;
  std::string HostFileOf(const std::string& path) override;

  // The host path behind a path as the program names it; a file in the
  // root of the work drive is one of this run's own work files.
  std::string HostPath(const std::string& path);
  // As TryOpenRead, telling the descriptor it opened.
  std::optional<File> TryOpenRead(const std::string& path, int& fd);
  // A quiet open of a host name found in the directory open as dir_fd;
  // path: the name the program knows it by (for reports).
  std::optional<File> TryOpenReadAt(int dir_fd, const std::string& name, const std::string& path);
  // The same open of a plain name, its size and, when wanted, one read of
  // its head into buffer, without a File; prefix + name: the path the
  // program knows it by (for reports).
  std::optional<FileHead> ReadHeadAt(int dir_fd, const std::string& name, std::string_view prefix,
                                     std::span<std::uint8_t> buffer, WantedSize wanted);
  // True for a DOS path on the work drive C:.
  static bool IsOnWorkDrive(const std::string& path);

  DriveTable& drives() { return drives_; }
  SysCalls& sys() { return sys_; }

  // The clock of the wait for another run's lock (tests run their own).
  void SetWaitClock(WaitClock& clock) { wait_clock_ = &clock; }

 private:
  // Makes the work directory, once a run, or throws IoError naming C:.
  void MakeWorkDirectory();
  // Checks a work directory that a run only looks into, without making it.
  bool WorkDirectoryUsable();

  std::unique_ptr<DriveTable> owned_drives_;
  DriveTable& drives_;
  SysCalls& sys_;
  WorkFiles work_files_;
  bool work_directory_made_ = false;
  WaitClock* wait_clock_ = &WaitClock::System();
};

}  // namespace zobrix::posix
