// Replacements through the browser's writable file streams.
#include "platform/web/replacement.h"

#include <utility>

#include "platform/dos/dos_errors.h"

namespace zobrix::web {

WebReplacement::WebReplacement(int id, std::string path, WebFilePlace place, const EntryInfo& info,
                               FileStamp made)
    : WebOpenFile(id, std::move(path), std::move(place), info, OpenKind::Replace), made_(made) {}

void WebReplacement::Commit(const std::optional<Attributes>&, const CommitCheck& check) {
  // The browser keeps no attributes to give; the check is what matters.
  if (check.destination.has_value()) {
    EntryInfo now;
    StatHostPath(place().root, place().host_path, now);
    const FileStamp current = StampOf(place(), now);
    // Where there was no file, the one the stream made stands for none.
    const bool same = check.destination->known() ? current.SameContentAs(*check.destination)
                                                 : !current.known() || current.SameContentAs(made_);
    if (!same) {
      Close();
      throw IoError(DosError::DiskReadError, path(), FileChangedReason);
    }
  }
  if (const File* changed = check.ChangedSource()) {
    Close();
    throw IoError(DosError::DiskReadError, changed->path(), FileChangedReason);
  }
  const int result = CloseAs(true);
  if (result < 0) ThrowWebError(result == -5 ? result : -101, path());
}

}  // namespace zobrix::web
