// Removal of a test's folder that never follows a link.
#include "platform/testing/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace zobrix {

namespace {

std::vector<std::string> NamesIn(int dir_fd) {
  std::vector<std::string> names;
  const int listed = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return names;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Opens the real folder name (never a link to one) without reading it, so
// that a folder of mode 0000 opens too; -1 for anything else.
int OpenRealFolder(int parent_fd, const std::string& name, const struct stat& seen) {
  const int fd = ::openat(parent_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The mode is changed through the descriptor's own name in /proc, which
// names that folder and nothing a link could put in its place.
void MakeEnterable(int folder_fd) {
  const std::string own_name = "/proc/self/fd/" + std::to_string(folder_fd);
  ::chmod(own_name.c_str(), 0700);
}

void RemoveEntries(int dir_fd, dev_t device);

void RemoveEntry(int parent_fd, const std::string& name, dev_t device) {
  struct stat st;
  if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlinkat(parent_fd, name.c_str(), 0);
    return;
  }
  if (st.st_dev != device) return;  // a mount point: not the test's to empty
  const int folder_fd = OpenRealFolder(parent_fd, name, st);
  if (folder_fd < 0) return;
  MakeEnterable(folder_fd);
  RemoveEntries(folder_fd, device);
  ::close(folder_fd);
  ::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
}

void RemoveEntries(int dir_fd, dev_t device) {
  for (const std::string& name : NamesIn(dir_fd)) RemoveEntry(dir_fd, name, device);
}

}  // namespace

void RemoveTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  RemoveEntry(AT_FDCWD, path, st.st_dev);
}

}  // namespace zobrix
