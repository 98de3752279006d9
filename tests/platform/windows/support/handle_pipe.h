// An anonymous pipe for the tests that check what a piece writes to a
// handle or reads from one.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zobrix::testing {

class HandlePipe {
 public:
  // Large enough that a test's writes never wait for a reader.
  HandlePipe() { ::CreatePipe(&read_, &write_, nullptr, 1 << 20); }
  ~HandlePipe() {
    CloseReadEnd();
    CloseWriteEnd();
  }
  HandlePipe(const HandlePipe&) = delete;
  HandlePipe& operator=(const HandlePipe&) = delete;

  HANDLE read_end() const { return read_; }
  HANDLE write_end() const { return write_; }
  void CloseReadEnd() { Close(read_); }
  void CloseWriteEnd() { Close(write_); }

  void Write(std::string_view bytes) {
    DWORD written = 0;
    ::WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  // How many bytes wait to be read.
  DWORD Available() const {
    DWORD available = 0;
    ::PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr);
    return available;
  }
  // The bytes that wait to be read, the write end left open.
  std::string ReadAvailable() {
    std::string text(Available(), '\0');
    DWORD count = 0;
    if (!text.empty())
      ::ReadFile(read_, text.data(), static_cast<DWORD>(text.size()), &count, nullptr);
    text.resize(count);
    return text;
  }
  // Closes the write end, then reads everything that was written.
  std::string ReadAll() {
    CloseWriteEnd();
    std::string text;
    char buffer[8192];
    DWORD count = 0;
    while (::ReadFile(read_, buffer, sizeof buffer, &count, nullptr) && count > 0) {
      text.append(buffer, count);
    }
    return text;
  }

 private:
  static void Close(HANDLE& handle) {
    if (handle != nullptr) ::CloseHandle(handle);
    handle = nullptr;
  }
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

}  // namespace zobrix::testing
