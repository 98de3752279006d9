// A directory search on POSIX: the pattern's directory read with readdir,
// names decided from the entry kind where the directory tells it, and the
// directory kept open so that the files found are opened in it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/directory_search.h"
#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

class PosixFileSystem;

struct DirectoryClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using KeptDirectory = std::unique_ptr<DIR, DirectoryClose>;

class PosixSearchedDirectory : public SearchedDirectory {
 public:
  PosixSearchedDirectory(PosixFileSystem& files, std::string pattern, std::uint8_t mask,
                         NameMatch match);

  void VisitNames(const std::function<void(std::string&& name)>& visit) override;
  std::vector<DirEntry> ReadEntries() override;
  std::optional<File> TryOpenRead(const std::string& name) override;
  std::optional<FileHead> ReadHead(const std::string& name, std::span<std::uint8_t> buffer,
                                   WantedSize wanted) override;

 private:
  // The pattern split into the host directory to search and its last
  // component.
  struct SplitPattern {
    bool dos = false;
    std::string directory;
    std::string name;
  };
  SplitPattern Split() const;
  // Reads the directory, giving each name that matches the pattern with
  // the descriptor of the open directory and the kind readdir reports:
  // found(int dir_fd, std::string&& name, unsigned char type), called
  // directly (defined where it is used).
  template <typename Found>
  void ReadDirectory(const SplitPattern& parts, const Found& found);
  // Reads the directory with found, or the one entry of a single name
  // with found_one(DirEntry&&); false when the directory cannot be read.
  template <typename Found, typename FoundOne>
  bool Search(const Found& found, const FoundOne& found_one);

  PosixFileSystem& files_;
  std::string pattern_;
  std::uint8_t mask_;
  NameMatch match_;
  // The directory the last read looked at, if it stayed open: the files
  // found are opened relative to it, so that its path is not walked again
  // for each of them, and they come from the very directory read.
  KeptDirectory kept_;
  std::string prefix_;  // the pattern's directory part, as the program names it
};

}  // namespace zobrix::posix
