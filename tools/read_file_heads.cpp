// The floor of the listing benchmark: opens every regular file of a
// directory and reads its first bytes, as little as a listing can do.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: read_file_heads DIRECTORY BYTES\n");
    return 2;
  }
  const int dir_fd = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = dir_fd >= 0 ? ::fdopendir(dir_fd) : nullptr;
  if (dir == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> buffer(std::strtoul(argv[2], nullptr, 10));
  unsigned long files = 0;
  unsigned long long bytes = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    const int fd = ::openat(dir_fd, entry->d_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got > 0) bytes += static_cast<unsigned long long>(got);
    ::close(fd);
    ++files;
  }
  ::closedir(dir);
  std::printf("%lu files, %llu bytes read\n", files, bytes);
  return 0;
}
