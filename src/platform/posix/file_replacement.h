// The temporary file behind a replacement and the file it replaces.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/posix/carried_metadata.h"
#include "platform/file.h"
#include "platform/posix/sys_calls.h"
#include "platform/posix/temporary_file_record.h"

namespace zobrix {

struct File::Replacement {
  // The host directory of the destination, as the program named it
  // (relative to the working directory unless it was absolute): no
  // absolute path is built, so that a working directory of any depth works.
  std::string directory;
  std::string name;  // the destination's name in it
  int dir_fd = -1;
  // An O_TMPFILE file has no name until the commit links it in, so that
  // even a killed run leaves nothing beside the destination.
  bool unnamed = false;
  std::string temp_name;                // the name of the temporary file in directory
  std::optional<struct stat> replaced;  // the destination as it was, if it existed
  mode_t new_file_mode = 0644;          // 0666 less the umask
  // What the replacement takes over from the file it replaces.
  std::optional<CarriedMetadata> carried;
  // The command clears the destination's attributes at the commit, so a
  // read-only destination may be replaced.
  bool may_replace_read_only = false;
  TemporaryFileRecord* record = nullptr;  // where a named temporary file is noted

  std::string DestinationPath() const { return directory + "/" + name; }
  std::string TempPath() const { return directory + "/" + temp_name; }
};

// The stamp of a file from its status.
FileStamp StampOfStatus(const struct stat& st);

// Opens a temporary file in the directory of destination_host_path (which
// is no symbolic link) that File::Commit renames over it. replaced: the
// destination as it is now, when it exists. record: where the temporary
// file's name is noted while it has one.
File OpenReplacementFile(SysCalls& sys, const std::string& program_path,
                         const std::string& destination_host_path,
                         const std::optional<struct stat>& replaced,
                         bool may_replace_read_only = false,
                         TemporaryFileRecord* record = nullptr);

}  // namespace zobrix
