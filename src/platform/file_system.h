// The DOS file services on POSIX: opening, creating, replacing, deleting,
// attributes and directory search, with DOS error numbers on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/drive_table.h"
#include "platform/file.h"
#include "platform/file_types.h"
#include "platform/posix/open_directory.h"
#include "platform/posix/sys_calls.h"
#include "platform/posix/work_files.h"

namespace zobrix {

// Whether a replacement may take the place of a read-only file: the
// commands that clear their destination's attributes replace one.
enum class ReadOnlyDestination : std::uint8_t { Refuse, Replace };
// What a replacement does with a symbolic link under the destination's name.
enum class LinkRule : bool { Follow, Refuse };

class FileSystem {
 public:
  explicit FileSystem(DriveTable& drives, SysCalls& sys = SysCalls::Posix());

  // Quiet open for reading: nothing for a missing path, a directory, a
  // FIFO or device, or a file that cannot be opened.
  std::optional<File> TryOpenRead(const std::string& path);
  // The same for a file found by a search that kept its directory open:
  // name is its entry there, path the name the program knows it by (for
  // reports). Without an open directory this is TryOpenRead(path).
  std::optional<File> TryOpenReadIn(const OpenDirectory& directory, const std::string& name,
                                    const std::string& path);
  // A quiet open for reading of a file that the run will change, with its
  // exclusive advisory lock: waits for another run that holds it, or (with
  // LockWait::DoNotWait) throws IoError(AccessDenied) at once. When the name
  // has come to name another file meanwhile (the other run's commit), the
  // new file is opened and locked. The file's stamp is taken once it is
  // locked.
  std::optional<File> TryOpenLocked(const std::string& path, LockWait wait);
  // Open for reading; throws IoError on failure.
  File OpenRead(const std::string& path);
  // Create or truncate for writing. Fails with AccessDenied over a
  // read-only file (root included). Files on the work drive are made with
  // mode 0600 and never through a symbolic link.
  File Create(const std::string& path);
  // A file whose content replaces path only when committed (File::Commit):
  // written to a temporary file in the destination's own directory.
  // Fails with AccessDenied when path is a read-only file, unless told to
  // replace one. A symbolic link is followed to the file it points to, or
  // refused (AccessDenied).
  File CreateReplacement(const std::string& path,
                         ReadOnlyDestination read_only = ReadOnlyDestination::Refuse,
                         LinkRule links = LinkRule::Follow);
  // What every replacement needs first: the run's lock in the work
  // directory, which keeps the name of a named temporary file so that a
  // later run removes it if this one is killed. Throws IoError naming the
  // work drive when the directory cannot be used (CreateReplacement
  // reports that under the destination's name).
  void PrepareReplacements();
  // Throws IoError; a read-only file cannot be deleted.
  void Delete(const std::string& path);

  // Quiet: nothing when the path does not exist.
  std::optional<Attributes> GetAttributes(const std::string& path);
  // Quiet: false on failure. Read-only removes every write permission;
  // without it the owner may write again. A host_mode restores the exact
  // permission bits.
  bool SetAttributes(const std::string& path, Attributes attributes);

  // DOS wildcards (* and ?) in the last component, "*.*" matching every
  // name; matches in byte order of their names. Mask PlainFiles reports
  // regular files that are not hidden, AnyEntry every kind of entry. The
  // last component is split off at the last '/' (or '\' in a DOS path).
  // keep: where given, receives the directory the search read, still open
  // (host directories only; DOS paths keep their own name rules).
  std::vector<DirEntry> FindFiles(const std::string& pattern, std::uint8_t mask,
                                  OpenDirectory* keep = nullptr);
  // The names of the same matches as FindFiles, in the same order; the
  // host mostly answers from the directory alone, without looking at each
  // file.
  std::vector<std::string> FindNames(const std::string& pattern, std::uint8_t mask,
                                     OpenDirectory* keep = nullptr);
  // How many names FindNames would give.
  std::size_t CountNames(const std::string& pattern, std::uint8_t mask);
  // The directory entry of the file that path names, taken literally: '*'
  // and '?' are part of a host name here, never a pattern. Nothing when the
  // entry does not exist or the mask leaves it out.
  std::optional<DirEntry> FindEntry(const std::string& path, std::uint8_t mask);

  // The host's working directory, e.g. "/home/ann/roms".
  std::string CurrentDirectory();

  // Deletes left-over work files of runs that have ended.
  void DeleteAbandonedWorkFiles();

  // The host path behind a path as the program names it; a file in the
  // root of the work drive is one of this run's own work files.
  std::string HostPath(const std::string& path);

  DriveTable& drives() { return drives_; }
  SysCalls& sys() { return sys_; }

 private:
  // A search pattern split into the host directory to search and its last
  // component.
  struct SplitPattern {
    bool dos = false;
    std::string directory;
    std::string name;
  };
  SplitPattern Split(const std::string& pattern);
  // Each name a names-only search finds, in the directory's own order.
  void VisitNames(const std::string& pattern, std::uint8_t mask, OpenDirectory* keep,
                  const std::function<void(std::string&& name)>& visit);
  bool IsOnWorkDrive(const std::string& path) const;

  DriveTable& drives_;
  SysCalls& sys_;
  WorkFiles work_files_;
};

}  // namespace zobrix
