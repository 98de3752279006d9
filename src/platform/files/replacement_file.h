// A file whose content replaces its destination only when committed: until
// then the destination stays as it was, and an uncommitted replacement is
// discarded when it is closed or goes out of scope.
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file.h"
#include "platform/files/file_types.h"
#include "platform/files/open_file.h"

namespace zobrix {

// What a commit makes sure of just before the rename: the destination is
// still the file the run started from (or still absent), and every file
// the new content was made from is still as it was opened.
struct CommitCheck {
  // The destination's stamp as the run found it; an unknown stamp: there
  // was no file. Nothing: the destination is not checked.
  std::optional<FileStamp> destination;
  std::vector<const File*> sources;

  // The first source still open whose content is no longer what it was at
  // its open, or nothing.
  const File* ChangedSource() const;
};

class ReplacementFile : public File {
 public:
  ReplacementFile() = default;  // not open
  template <typename HostReplacement>
  requires std::derived_from<HostReplacement, OpenFile> &&
      std::derived_from<HostReplacement, OpenReplacement>
      ReplacementFile(std::string path, std::unique_ptr<HostReplacement> open)
      : File(std::move(path), std::move(open)) {}
  ReplacementFile(ReplacementFile&&) noexcept = default;
  ReplacementFile& operator=(ReplacementFile&&) noexcept = default;

  // Flushes the new content to disk, gives it the attributes (or, without
  // them, the permission bits of the file it replaces), makes the check and
  // renames it over the destination in one step. A failed check commits
  // nothing: the destination stays as the other process left it, and the
  // run ends with a disk read error. The file is closed afterwards.
  void Commit(const std::optional<Attributes>& attributes, const CommitCheck& check = {});
};

}  // namespace zobrix
