// A replacement in the browser: the new content written through the
// destination's writable stream as it comes, which the browser puts in the
// file's place in one step when the stream closes; discarded, the stream
// is aborted and the file stays as it was.
#pragma once

#include <optional>
#include <string>

#include "platform/files/replacement_file.h"
#include "platform/web/open_file.h"

namespace zobrix::web {

class WebReplacement : public WebOpenFile, public OpenReplacement {
 public:
  // made: the stamp of the empty file that the stream made where there was
  // none (unknown when the destination was there), which the browser
  // removes again unless the replacement is committed.
  WebReplacement(int id, std::string path, WebFilePlace place, const EntryInfo& info,
                 FileStamp made);

  // The check first, then the stream's close: success only once the
  // browser has put the new content in place.
  void Commit(const std::optional<Attributes>& attributes, const CommitCheck& check) override;

 private:
  FileStamp made_;
};

}  // namespace zobrix::web
