// A fresh folder of the test's own in the system's temporary folder, with
// the few file helpers the work-file tests need; the folder and all it
// holds go at the end.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windows/random_token.h"
#include "platform/windows/wide_text.h"

namespace zobrix::windows::testing {

// Asks for the attributes without opening the file for data, so a file that a run holds unshared
// still counts as there. Folders count too.
inline bool Exists(const std::string& path) {
  return ::GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would pass
// as read-only.
inline bool IsReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Replaces a file that is there. A read-only attribute binds later opens, not the handle that
// creates the file, so the content can still be written.
inline void WriteFile(const std::string& path, const std::string& content,
                      DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              attributes, nullptr);
  // ASSERT leaves this helper, not the test that called it, and needs a function that returns
  // void.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD wrote = 0;
  const BOOL whole =
      ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
  ::CloseHandle(file);
  ASSERT_TRUE(whole && wrote == content.size()) << path;
}

// Shares reading, writing and deleting, so it can read a file that others have open if they allow
// reading.
inline std::string ReadFile(const std::string& path) {
  HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  // A text no test writes, so a comparison with the expected content fails and shows why.
  if (file == INVALID_HANDLE_VALUE) return "<no file>";
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  // At the end of the file the read succeeds with 0 bytes; got ends the loop then.
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    content.append(buffer, got);
  }
  ::CloseHandle(file);
  return content;
}

// The names in a folder, sorted; "." and ".." left out.
inline std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = ::FindFirstFileW(WideFromUtf8(folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf8FromWide(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  // Byte order puts capitals before small letters: "ZOBRIX  ." comes before "run.", and lists to
  // compare must keep to that.
  std::sort(names.begin(), names.end());
  return names;
}

// Deletes a file or a folder with all it holds, read-only files too.
inline void RemoveTree(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  // A link is removed as itself and not entered, so what it points to outside the tree stays.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // DeleteFileW refuses a link to a folder; RemoveDirectoryW takes that one.
    if (!::DeleteFileW(path.c_str())) ::RemoveDirectoryW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW found{};
  HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(path.c_str());
}

class ScratchFolder {
 public:
  ScratchFolder() {
    wchar_t temporary[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temporary);
    // The system's path ends in a backslash, so none is added. The random token keeps tests that
    // run side by side apart.
    path_ = Utf8FromWide(temporary) + "zobrix-test-" + RandomToken();
    ::CreateDirectoryW(WideFromUtf8(path_).c_str(), nullptr);
  }
  // The prefix lets the removal reach files of paths of any length.
  ~ScratchFolder() { RemoveTree(L"\\\\?\\" + WideFromUtf8(path_)); }
  // A copy would remove the same folder a second time, under the feet of the one still in use.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  // Makes one level; the parent must be there.
  std::string MakeFolder(const std::string& name) const {
    const std::string folder = File(name);
    ::CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr);
    return folder;
  }

 private:
  std::string path_;
};

}  // namespace zobrix::windows::testing
