// Replacements through the browser's writable file streams.
#include "platform/web/replacement.h"

#include <utility>

#include "platform/dos/dos_errors.h"

namespace zobrix::web {

WebReplacement::WebReplacement(int id, std::string path, WebFilePlace place, const EntryInfo& info,
                               FileStamp made)
    : file_(id, path, std::move(place), info, OpenKind::Replace),
      path_(std::move(path)),
      made_(made) {}

void WebReplacement::Commit(const std::optional<Attributes>&, const CommitCheck& check) {
  // The browser keeps no attributes to give; the check is what matters.
  if (check.destination.has_value()) {
    EntryInfo now;
    StatHostPath(file_.place().root, file_.place().host_path, now);
    const FileStamp current = StampOf(file_.place(), now);
    // Where there was no file, the one the stream made stands for none.
    const bool same = check.destination->known() ? current.SameContentAs(*check.destination)
                                                 : !current.known() || current.SameContentAs(made_);
    if (!same) {
      file_.Close();
      throw IoError(DosError::DiskReadError, path_, FileChangedReason);
    }
  }
  if (const File* changed = check.ChangedSource()) {
    file_.Close();
    throw IoError(DosError::DiskReadError, changed->path(), FileChangedReason);
  }
  const int result = file_.CloseCommitted();
  if (result < 0) ThrowWebError(result == -5 ? result : -101, path_);
}

}  // namespace zobrix::web
