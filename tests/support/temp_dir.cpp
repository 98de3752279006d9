// Temporary folders and file helpers for the tests, on every host.
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "platform/testing/test_folder.h"
#include "platform/testing/tree_removal.h"

namespace zobrix::testing {

namespace fs = std::filesystem;

namespace {

// UTF-8 both ways, whatever the host's narrow code page.
fs::path HostPath(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

TempDir::TempDir() : path_(MakeTestFolder("zobrix-test-")) {}

// Read-only folders do not stop the clean-up, and the links a test made
// are removed without touching what they point to.
TempDir::~TempDir() {
  RemoveTree(path_);
}

std::string TempDir::File(std::string_view name) const {
  return path_ + PathSeparator + std::string(name);
}

ScopedChdir::ScopedChdir(const std::string& directory) : previous_(Utf8Of(fs::current_path())) {
  std::error_code error;
  fs::current_path(HostPath(directory), error);
  if (error) throw std::runtime_error("cannot change to " + directory);
}

ScopedChdir::~ScopedChdir() {
  std::error_code error;
  fs::current_path(HostPath(previous_), error);
  if (error) std::abort();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(HostPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PathExists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(HostPath(path), error));
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(HostPath(path), error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(Utf8Of(it->path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

#if defined(_WIN32)
void SetReadOnly(const std::string& path, bool read_only) {
  const std::wstring host = HostPath(path).wstring();
  const DWORD attributes = ::GetFileAttributesW(host.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw std::runtime_error("cannot read " + path);
  const DWORD chosen = read_only ? attributes | FILE_ATTRIBUTE_READONLY
                                 : attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
  if (!::SetFileAttributesW(host.c_str(), chosen)) throw std::runtime_error("cannot set " + path);
}

bool IsReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(HostPath(path).wstring().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw std::runtime_error("cannot read " + path);
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}
#else
void SetReadOnly(const std::string& path, bool read_only) {
  constexpr fs::perms Write =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  std::error_code error;
  if (read_only) {
    fs::permissions(HostPath(path), Write, fs::perm_options::remove, error);
  } else {
    fs::permissions(HostPath(path), fs::perms::owner_write, fs::perm_options::add, error);
  }
  if (error) throw std::runtime_error("cannot set " + path);
}

bool IsReadOnly(const std::string& path) {
  constexpr fs::perms Write =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  std::error_code error;
  const fs::file_status status = fs::status(HostPath(path), error);
  if (error) throw std::runtime_error("cannot read " + path);
  return (status.permissions() & Write) == fs::perms::none;
}
#endif

}  // namespace zobrix::testing
