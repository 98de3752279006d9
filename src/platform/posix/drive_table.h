// Drive letters on a modern host: which host directory a DOS path's drive
// stands for, which drive a host path lies on, and the CD-ROM drive.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

class DriveTable {
 public:
  // How host paths that lie under no assigned directory find their drive.
  enum class Detection {
    OpticalFileSystems,  // host: iso9660 or udf is the CD-ROM drive, all else C:
    AssignedOnly,        // test machine: only assigned directories, all else C:
  };

  explicit DriveTable(std::string work_directory, Detection detection = Detection::AssignedOnly,
                      SysCalls& sys = SysCalls::Posix());

  // Drive C: is the work drive; its directory is created with mode 0700 on
  // first use and refused when it is not the user's own (work_directory.h).
  const std::string& WorkDirectory() const { return work_directory_; }

  // Lets host paths under directory lie on the drive with this letter.
  void Assign(char letter, std::string host_directory);
  // The CD-ROM drives that the probe reports: count consecutive letters
  // from first_letter on (count 0: none).
  void SetCdromDrives(char first_letter, int count = 1);
  // The CD-ROM drive is `letter` while mounted() says so; asked once, when
  // the drives are first needed (the host reads its mount table for it).
  void SetCdromProbe(char letter, std::function<bool()> mounted);
  // False when no CD-ROM drive can have this letter; never runs the probe.
  bool MayBeCdromDrive(char letter) const;
  // The first CD-ROM drive letter, or 0 for none. On the host it is D: while
  // an optical file system is mounted.
  char CdromDriveLetter() const;
  int CdromDriveCount() const;

  // A DOS path as a host path: the drive's directory, backslashes as '/'.
  // Host paths come back unchanged.
  std::string ToHostPath(const std::string& path) const;
  // The full upper-case form with drive letter, e.g. "C:\HOME\ANN\GAME.GB".
  std::string ExpandPath(const std::string& path) const;

 private:
  // The drive of a path that lies on no assigned drive, from its canonical
  // form: the CD-ROM drive on an optical file system, else C:.
  char UnassignedDriveOf(const std::string& canonical) const;

  std::string work_directory_;
  Detection detection_;
  std::map<char, std::string> assigned_;
  SysCalls& sys_;
  // Runs the probe, if one waits.
  void Probe() const;

  mutable char cdrom_letter_ = 0;
  mutable int cdrom_count_ = 0;
  mutable std::function<bool()> probe_;
  char probe_letter_ = 0;
};

}  // namespace zobrix::posix
