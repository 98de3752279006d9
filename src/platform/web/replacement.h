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

class WebReplacement : public OpenReplacement {
 public:
  // made: the stamp of the empty file that the stream made where there was
  // none (unknown when the destination was there), which the browser
  // removes again unless the replacement is committed.
  WebReplacement(int id, std::string path, WebFilePlace place, const EntryInfo& info,
                 FileStamp made);

  std::uint32_t Read(void* buffer, std::uint32_t count) override {
    return file_.Read(buffer, count);
  }
  void Write(const void* data, std::uint32_t count) override { file_.Write(data, count); }
  void Seek(std::uint32_t position) override { file_.Seek(position); }
  std::uint32_t Position() override { return file_.Position(); }
  std::uint32_t Size() override { return file_.Size(); }
  void Truncate() override { file_.Truncate(); }
  FileStamp StampNow() const override { return file_.StampNow(); }
  LockResult LockExclusive(LockWait wait) override { return file_.LockExclusive(wait); }
  Attributes CurrentAttributes() const override { return file_.CurrentAttributes(); }
  bool ChangeAttributes(const Attributes& attributes) override {
    return file_.ChangeAttributes(attributes);
  }
  bool writable() const override { return true; }
  void Close() override { file_.Close(); }
  // The check first, then the stream's close: success only once the
  // browser has put the new content in place.
  void Commit(const std::optional<Attributes>& attributes, const CommitCheck& check) override;

 private:
  // The open file that commits when its stream closes.
  class CommittingFile : public WebOpenFile {
   public:
    using WebOpenFile::WebOpenFile;
    int CloseCommitted() { return CloseAs(true); }
  };

  CommittingFile file_;
  std::string path_;
  FileStamp made_;
};

}  // namespace zobrix::web
