// A directory search in the browser: the folder's entries as its handle
// lists them, matched with the shared DOS matcher; sizes and stamps from
// the files' metadata, never their content.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/directory_search.h"
#include "platform/web/open_file.h"

namespace zobrix::web {

class WebFileSystem;

class WebSearchedDirectory : public SearchedDirectory {
 public:
  WebSearchedDirectory(WebFileSystem& files, const std::string& pattern, std::uint8_t mask,
                       NameMatch match);

  void VisitNames(const std::function<void(std::string&& name)>& visit) override;
  std::vector<DirEntry> ReadEntries() override;
  std::optional<File> TryOpenRead(const std::string& name) override;
  // One call to the browser for each file, not an open, a read and a close.
  std::optional<FileHead> ReadHead(const std::string& name, std::span<std::uint8_t> buffer,
                                   WantedSize wanted) override;

 private:
  bool Matches(const std::string& name) const;
  // The folder searched; nothing on a drive the page does not have.
  std::optional<WebFilePlace> FolderPlace() const;
  // The entry of the one name a search without wildcards looks for.
  std::vector<DirEntry> ReadOneEntry();

  WebFileSystem& files_;
  std::string directory_;  // the pattern's directory part with its separator
  std::string name_;       // its last component
  std::uint8_t mask_;
  NameMatch match_;
};

}  // namespace zobrix::web
