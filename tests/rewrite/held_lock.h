// The lock that another run of the same user would hold on a file: a file
// layer of the host's own over the same work directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/files/file.h"
#if defined(_WIN32)
#include "platform/windows/file_system.h"
#else
#include "platform/posix/drive_table.h"
#include "platform/posix/file_system.h"
#endif

namespace zobrix::testing {

class HeldLock {
 public:
  HeldLock(const std::string& work_directory, const std::string& path)
#if defined(_WIN32)
      : files_(work_directory) {
#else
      : files_(std::make_unique<posix::DriveTable>(work_directory)) {
#endif
    held_ = files_.TryOpenLocked(path, LockWait::DoNotWait, {});
    EXPECT_TRUE(held_.has_value()) << path;
  }

 private:
#if defined(_WIN32)
  windows::WindowsFileSystem files_;
#else
  posix::PosixFileSystem files_;
#endif
  std::optional<File> held_;
};

}  // namespace zobrix::testing
