// A folder of its own below the temporary directory for a test, removed
// with everything in it at the end, and small helpers to fill it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zobrix::testing {

// Makes a folder for one test, offers paths and small writes inside it, and deletes the whole tree
// in the destructor. ScopedHandle and OpenForReading serve tests that hold files open. Declare
// such handles after the folder: they are then closed first, and an open handle can keep a file
// from being deleted.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::wstring_view tag) {
    wchar_t base[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    // GetTempPathW ends its result with a backslash, so none is added here. Tag "save" in process
    // 1234 gives a name like zobrix-save-1234-567890, which keeps runs apart.
    path_ = std::wstring(base, length) + L"zobrix-" + std::wstring(tag) + L"-" +
            std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount64());
    ::CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~ScratchFolder() { RemoveTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring PathOf(std::wstring_view name) const { return path_ + L"\\" + std::wstring(name); }

  // Writes a file of the given content; false on failure.
  bool Write(std::wstring_view name, std::string_view content) const {
    const HANDLE handle = ::CreateFileW(PathOf(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL wrote =
        ::WriteFile(handle, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(handle);
    // A short write is a failure too: 3 bytes written out of 5 give false.
    return wrote && written == content.size();
  }
  // Makes one level only; false also when the folder already exists.
  bool MakeFolder(std::wstring_view name) const {
    return ::CreateDirectoryW(PathOf(name).c_str(), nullptr) != 0;
  }

 private:
  // Works depth first, because RemoveDirectoryW takes only empty folders. Attributes are reset
  // before each deletion since Windows refuses to delete read-only files. Results are not checked,
  // so whatever cannot be removed stays behind.
  static void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // Following "." would recurse into the same folder without end. In a do-while, continue
        // still evaluates the condition, so the search moves on.
        if (name == L"." || name == L"..") continue;
        const std::wstring child = path + L"\\" + name;
        ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(child);
        } else {
          ::DeleteFileW(child.c_str());
        }
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(path.c_str());
  }

  std::wstring path_;
};

// Closes a handle when it goes out of scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (valid()) ::CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  // INVALID_HANDLE_VALUE is what CreateFileW returns on failure, so a failed open can be wrapped
  // and then tested here.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Sharing everything lets others write, rename or delete the file while this handle is open. The
// caller closes the handle.
inline HANDLE OpenForReading(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace zobrix::testing
