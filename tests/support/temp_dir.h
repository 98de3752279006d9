// Test helpers on every host: a temporary folder removed with the test, a
// scoped change of the working folder, and file helpers. Paths are UTF-8
// in the host's own form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zobrix::testing {

// The host's separator between a folder and a name in the paths the tests
// build.
#if defined(_WIN32)
inline constexpr char PathSeparator = '\\';
#else
inline constexpr char PathSeparator = '/';
#endif

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + separator + name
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

// Whole files in binary.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
// True for any entry, a link that leads nowhere among them.
bool PathExists(const std::string& path);
// Names in a directory, sorted, "." and ".." left out.
std::vector<std::string> ListDirectory(const std::string& path);
// The file's read-only state as each host keeps it: on POSIX no write
// permission for anyone (set) or the owner's (cleared); on Windows the
// read-only attribute.
void SetReadOnly(const std::string& path, bool read_only);
bool IsReadOnly(const std::string& path);

}  // namespace zobrix::testing
