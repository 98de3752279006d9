// The names that a search read in a directory, kept for the searches of
// the same directory that follow while its stamp shows that no name there
// was made, removed or renamed since.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/sys_calls.h"

namespace zobrix::posix {

class KeptNames {
 public:
  struct Name {
    std::string name;
    unsigned char type;  // the kind readdir reports (DT_REG, ...)
  };

  // What a read found in the directory open as dir_fd (path: as the
  // search named it), with the directory's status taken before the read.
  // Nothing where that status could miss a later change: a directory
  // changed within the last seconds (its time stamp could come out the
  // same), or one on a file system whose stamps another machine sets.
  static std::unique_ptr<KeptNames> Keep(SysCalls& sys, int dir_fd, std::string path,
                                         const struct stat& before, std::vector<Name> names);
  KeptNames(const KeptNames&) = delete;
  KeptNames& operator=(const KeptNames&) = delete;
  ~KeptNames();

  const std::string& path() const { return path_; }
  // The directory, kept open for the opens of the searches that take the
  // names over.
  int dir_fd() const { return dir_fd_; }
  const std::vector<Name>& names() const { return names_; }
  // True while the path names the same directory with the same stamp.
  bool StillStand() const;

 private:
  KeptNames(SysCalls& sys, int dir_fd, std::string path, const struct stat& before,
            std::vector<Name> names);

  SysCalls& sys_;
  int dir_fd_;
  std::string path_;
  struct stat stamp_;
  std::vector<Name> names_;
};

}  // namespace zobrix::posix
