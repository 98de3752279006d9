// Test helpers: a temporary directory removed with the test, a scoped
// change of the working directory, and file helpers.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace zobrix::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& directory);
  ~ScopedChdir();

 private:
  std::string previous_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
mode_t FileMode(const std::string& path);  // permission bits
// Names in a directory, sorted, "." and ".." left out.
std::vector<std::string> ListDirectory(const std::string& path);

}  // namespace zobrix::testing
