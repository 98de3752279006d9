// A test's own folder on every host: a fresh random name below the
// temporary folder, made only where nothing stands yet.
#include "platform/testing/test_folder.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace zobrix {

namespace {

namespace fs = std::filesystem;

fs::path TemporaryFolder() {
#if !defined(_WIN32)
  // An empty TMPDIR names no folder: the usual one, as mkdtemp's callers take it.
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir == '\0') return "/tmp";
#endif
  return fs::temp_directory_path();
}

}  // namespace

std::string MakeTestFolder(std::string_view prefix) {
  const fs::path base = TemporaryFolder();
  std::random_device random;
  constexpr int Attempts = 100;
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    // Six characters at most, as mkdtemp makes: paths reach the screen.
    const fs::path path = base / (std::string(prefix) + std::to_string(random() % 1000000));
    if (fs::create_directory(path)) {
      fs::permissions(path, fs::perms::owner_all);
      const std::u8string text = path.u8string();
      return std::string(text.begin(), text.end());
    }
  }
  throw std::runtime_error("cannot make a test folder below " + base.string());
}

}  // namespace zobrix
