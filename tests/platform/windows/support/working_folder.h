// The process's working folder changed for as long as a test needs it.
#pragma once

#include <windows.h>

#include <string>

namespace zobrix::testing {

class WorkingFolder {
 public:
  explicit WorkingFolder(const std::wstring& folder) {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    previous_.resize(size);
    previous_.resize(::GetCurrentDirectoryW(size, previous_.data()));
    ::SetCurrentDirectoryW(folder.c_str());
  }
  ~WorkingFolder() { ::SetCurrentDirectoryW(previous_.c_str()); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::wstring previous_;
};

}  // namespace zobrix::testing
