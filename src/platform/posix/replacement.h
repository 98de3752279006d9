// A replacement on POSIX: the temporary file in the destination's own
// directory, and the commit that renames it over the destination.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/files/replacement_file.h"
#include "platform/posix/carried_metadata.h"
#include "platform/posix/open_file.h"
#include "platform/posix/support.h"
#include "platform/posix/sys_calls.h"
#include "platform/posix/work_files.h"

namespace zobrix::posix {

// What a replacement knows of its destination.
struct ReplacedDestination {
  // The host directory of the destination, as the program named it
  // (relative to the working directory unless it was absolute): no
  // absolute path is built, so that a working directory of any depth works.
  std::string directory;
  std::string name;                     // the destination's name in it
  std::optional<struct stat> replaced;  // the destination as it was, if it existed
  mode_t new_file_mode = 0644;          // 0666 less the umask
  // What the replacement takes over from the file it replaces.
  std::optional<CarriedMetadata> carried;
  // The command clears the destination's attributes at the commit, so a
  // read-only destination may be replaced.
  bool may_replace_read_only = false;
};

class PosixReplacement : public PosixOpenFile, public OpenReplacement {
 public:
  // fd: the temporary file; dir_fd: its directory, open.
  PosixReplacement(int fd, int dir_fd, bool unnamed, std::string temp_name,
                   ReplacedDestination destination, const std::string& path, SysCalls& sys,
                   WorkFiles* record);
  ~PosixReplacement() override;  // discards what was not committed

  // Starts the write-back of each whole MiB as the writes fill it.
  void Write(const void* data, std::uint32_t count) override;
  void Close() override { Discard(); }
  void Commit(const std::optional<Attributes>& attributes, const CommitCheck& check) override;

 private:
  // Before the rename: flushed, given its owner, attributes and mode.
  void PrepareContent(const std::optional<Attributes>& attributes);
  // Throws when the destination or a source is not as the check expects;
  // returns whether the destination is there now.
  bool CheckBeforeRename(const CommitCheck& check);
  // Whether the commit links the unnamed temporary file in under the
  // destination's own name (the destination is absent) instead of renaming.
  bool LinksAsDestination(const CommitCheck& check) const;
  // Gives the unnamed temporary file a recorded temporary name.
  void LinkUnderTemporaryName();
  // Links the unnamed file in under the destination's name: true when done;
  // false when an unchecked destination exists (then it is renamed over).
  bool LinkAsDestination(bool exists, const CommitCheck& check);
  void FinishCommit();
  void Discard() noexcept;
  [[noreturn]] void Fail(int error, Operation operation);

  int dir_fd_;
  // An O_TMPFILE file has no name until the commit links it in, so that
  // even a killed run leaves nothing beside the destination.
  bool unnamed_;
  std::string temp_name_;  // the name of the temporary file in the directory
  ReplacedDestination destination_;
  WorkFiles* record_;  // where a named temporary file is noted
};

// Opens a temporary file in the directory of destination_host_path (which
// is no symbolic link) that the commit renames over it. replaced: the
// destination as it is now, when it exists. record: where the temporary
// file's name is noted while it has one.
ReplacementFile OpenReplacementFile(SysCalls& sys, const std::string& program_path,
                                    const std::string& destination_host_path,
                                    const std::optional<struct stat>& replaced,
                                    bool may_replace_read_only = false,
                                    WorkFiles* record = nullptr);

}  // namespace zobrix::posix
