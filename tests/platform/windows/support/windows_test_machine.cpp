// The Windows test machine: a private work directory, an in-memory page,
// scripted keys.
#include "support/windows_test_machine.h"

#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/windows/wide_text.h"

namespace zobrix::testing {

namespace {

// Gives every entry normal attributes before removal, because Windows refuses to delete a
// read-only file. Errors go into an ignored code, as this runs from a destructor, which must not
// throw.
void RemoveTree(const std::filesystem::path& root) {
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(root, ignored);
}

}  // namespace

WorkFolder::WorkFolder() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  std::random_device random;
  // The temporary path already ends in a backslash. The process id and a random number keep the
  // folders of parallel runs apart.
  const std::wstring path = std::wstring(base, length) + L"zobrix-work-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(random());
  // Creation also fails when the name exists, so a folder left by another run is never shared.
  if (!::CreateDirectoryW(path.c_str(), nullptr)) {
    throw std::runtime_error("cannot make a work directory");
  }
  path_ = windows::Utf8FromWide(path);
}

WorkFolder::~WorkFolder() {
  RemoveTree(std::filesystem::path(windows::WideFromUtf8(path_)));
}

// The raw pointers stay valid: the machine owns what they point to.
WindowsTestMachine::WindowsTestMachine(std::vector<std::string> arguments,
                                       windows::Win32Calls& calls)
    : WorkFolder(),
      Machine(std::move(arguments), std::make_unique<windows::WindowsFileSystem>(path(), calls),
              std::make_unique<NullDisplay>(), std::make_unique<ScriptedKeys>()) {
  // The qualified Machine::files() is needed: the plain name would find this class's own files(),
  // which reads files_ before it is set. The cast holds because the initializer list has just
  // passed in an object of exactly this type.
  files_ = static_cast<windows::WindowsFileSystem*>(&Machine::files());
  script_ = static_cast<ScriptedKeys*>(&keys());
}

// Only the file system is given work_directory; the fresh folder of the base is still made and
// removed.
WindowsTestMachine::WindowsTestMachine(std::vector<std::string> arguments,
                                       const std::string& work_directory)
    : WorkFolder(),
      Machine(std::move(arguments), std::make_unique<windows::WindowsFileSystem>(work_directory),
              std::make_unique<NullDisplay>(), std::make_unique<ScriptedKeys>()) {
  files_ = static_cast<windows::WindowsFileSystem*>(&Machine::files());
  script_ = static_cast<ScriptedKeys*>(&keys());
}

std::string WindowsTestMachine::TextAt(int column, int row, int length) const {
  std::string text;
  // Columns run up to and including PageColumns, so a request past the edge comes back shorter: 10
  // characters from PageColumns - 2 give 3.
  for (int i = 0; i < length && column + i <= PageColumns; ++i) {
    text.push_back(static_cast<char>(page().CharAt(column + i, row)));
  }
  return text;
}

}  // namespace zobrix::testing
