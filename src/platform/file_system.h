// The DOS file services a host offers: opening, creating, replacing and
// deleting files, attributes, directory search, drives and paths, with DOS
// error numbers on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/dos_errors.h"
#include "platform/files/directory_search.h"
#include "platform/files/file.h"
#include "platform/files/file_types.h"
#include "platform/files/lock_wait.h"
#include "platform/files/replacement_file.h"

namespace zobrix {

// Whether a replacement may take the place of a read-only file: the
// commands that clear their destination's attributes replace one.
enum class ReadOnlyDestination : std::uint8_t { Refuse, Replace };
// What a replacement does with a symbolic link under the destination's name.
enum class LinkRule : bool { Follow, Refuse };

// The CD-ROM drives as interrupt 2Fh AX = 1500h reports them: how many
// letters, and the first of them as a drive number (0 = A).
struct CdromDrives {
  int count = 0;
  int first = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Quiet open for reading: nothing for a missing path, a directory, a
  // FIFO or device, or a file that cannot be opened.
  virtual std::optional<File> TryOpenRead(const std::string& path) = 0;
  // A quiet open for reading of a file that the run will change, with the
  // lock that makes runs take turns on it: waits for another run that holds
  // it (notice runs once the wait has lasted LockWaitNoticeDelay; after
  // LockWaitLimit behind one holder it throws IoError(AccessDenied)), or
  // (with LockWait::DoNotWait) throws at once. When the name has come to
  // name another file meanwhile (the other run's commit), the new file is
  // opened and locked. The file's stamp is taken once it is locked.
  virtual std::optional<File> TryOpenLocked(const std::string& path, LockWait wait,
                                            const LockWaitNotice& notice) = 0;
  // Open for reading; throws IoError on failure.
  virtual File OpenRead(const std::string& path) = 0;
  // Create or truncate for writing. Fails with AccessDenied over a
  // read-only file (root included). Files on the work drive are private to
  // the user and never written through a symbolic link.
  virtual File Create(const std::string& path) = 0;
  // A file whose content replaces path only when committed: written to a
  // temporary file in the destination's own directory. Fails with
  // AccessDenied when path is a read-only file, unless told to replace one.
  // A symbolic link is followed to the file it points to, or refused
  // (AccessDenied).
  virtual ReplacementFile CreateReplacement(const std::string& path, ReadOnlyDestination read_only,
                                            LinkRule links) = 0;
  // What every replacement needs first: the run's lock in the work
  // directory, which keeps the name of a named temporary file so that a
  // later run removes it if this one is killed. Throws IoError naming the
  // work drive when the directory cannot be used (CreateReplacement
  // reports that under the destination's name).
  virtual void PrepareReplacements() = 0;
  // Throws IoError; a read-only file cannot be deleted.
  virtual void Delete(const std::string& path) = 0;

  // Quiet: nothing when the path does not exist.
  virtual std::optional<Attributes> GetAttributes(const std::string& path) = 0;
  // Quiet: false on failure. Read-only removes every write permission;
  // without it the owner may write again. A host_mode restores the exact
  // permission bits.
  virtual bool SetAttributes(const std::string& path, Attributes attributes) = 0;

  // DOS wildcards (* and ?) in the last component, "*.*" matching every
  // name. Mask PlainFiles reports regular files that are not hidden,
  // AnyEntry every kind of entry. The last component is split off at the
  // last '/' (or '\' in a DOS path). Nothing is read until asked.
  virtual DirectorySearch SearchDirectory(const std::string& pattern, std::uint8_t mask,
                                          NameMatch match) = 0;

  // The host's working directory, e.g. "/home/ann/roms".
  virtual std::string CurrentDirectory() = 0;
  // The full upper-case form with drive letter, e.g. "C:\HOME\ANN\GAME.GB".
  virtual std::string ExpandPath(const std::string& path) = 0;
  virtual CdromDrives QueryCdromDrives() const = 0;
  // False only where the host knows that this drive is no CD-ROM drive
  // without asking for the CD-ROM drives.
  virtual bool MayBeCdromDrive(char letter) const {
    static_cast<void>(letter);
    return true;
  }
  // Deletes left-over work files of runs that have ended.
  virtual void DeleteAbandonedWorkFiles() = 0;
  // True when a path the user gives names one of the files the program
  // keeps for itself on the work drive (a work file, a run's lock), which
  // no command may read or write on the user's behalf.
  virtual bool IsReservedName(const std::string& path) = 0;
  // The host file behind a DOS path, for reports; the empty text for any
  // other path, or when the drive itself fails.
  virtual std::string HostFileOf(const std::string& path) = 0;
};

}  // namespace zobrix
