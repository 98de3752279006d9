// An open file in the browser: a file the page's side holds by its id, read
// in slices on demand, written through the file's writable stream.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/open_file.h"
#include "platform/web/host_calls.h"

namespace zobrix::web {

// Where a file lies in the page's two roots, and how it was opened.
struct WebFilePlace {
  Root root = Root::Folder;
  std::string host_path;  // '/'-separated, relative to the root
};

// The stamp of a file from what the browser tells of it: the same place,
// size and modification time are the same file as far as the page can know.
FileStamp StampOf(const WebFilePlace& place, const EntryInfo& info);
// Attributes: read-only without write permission, hidden for a dot name.
Attributes AttributesOf(const EntryInfo& info, const std::string& host_path);
// Throws IoError for a negated DOS error from the page's side.
[[noreturn]] void ThrowWebError(int result, const std::string& path);

class WebOpenFile : public OpenFile {
 public:
  // path: as the program named it, for error reports.
  WebOpenFile(int id, std::string path, WebFilePlace place, const EntryInfo& info, OpenKind kind);
  ~WebOpenFile() override;
  WebOpenFile(const WebOpenFile&) = delete;
  WebOpenFile& operator=(const WebOpenFile&) = delete;

  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  void Write(const void* data, std::uint32_t count) override;
  void Seek(std::uint32_t position) override { position_ = position; }
  std::uint32_t Position() override { return position_; }
  std::uint32_t Size() override;
  void Truncate() override;
  FileStamp StampNow() const override;
  Attributes CurrentAttributes() const override;
  bool ChangeAttributes(const Attributes& attributes) override;
  bool writable() const override { return kind_ != OpenKind::Read; }
  void Close() override;

  const std::string& path() const { return path_; }
  const WebFilePlace& place() const { return place_; }

 protected:
  // Closes with the stream committed or discarded; throws on failure
  // when told.
  int CloseAs(bool commit);

 private:
  int id_;
  std::string path_;
  WebFilePlace place_;
  EntryInfo info_;
  OpenKind kind_;
  std::uint32_t position_ = 0;
};

}  // namespace zobrix::web
