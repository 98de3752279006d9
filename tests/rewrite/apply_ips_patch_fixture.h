// The IPS command run whole on the test machine, on each host's own file
// layer through a seam that remembers which files were opened for writing
// (and, on POSIX, can make chosen writes and reads fail).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rewrite/rewrite_fixture.h"
#include "shell/screen.h"

#if defined(_WIN32)
#include <windows.h>

#include "platform/windows/win32_calls.h"
#else
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/sys_calls.h"
#endif

namespace zobrix::testing {

inline const std::string SuccessLabel = "Gameboy ROM sucessfully patched";

inline bool IsWorkFile(const std::string& path) {
  return path.find("ZOBRIX") != std::string::npos;
}

#if defined(_WIN32)
// Remembers which files were opened for writing.
class RecordingWin32Calls : public windows::Win32Calls {
 public:
  HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flags) override {
    constexpr DWORD Writes = GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA;
    if ((access & Writes) != 0 || disposition != OPEN_EXISTING) Note(path);
    return windows::Win32Calls::CreateFileW(path, access, share, disposition, flags);
  }
  HANDLE CreatePrivateFileW(const wchar_t* path) override {
    Note(path);
    return windows::Win32Calls::CreatePrivateFileW(path);
  }

  // Paths opened with intent to write, the run's lock files left out.
  std::vector<std::string> opened_for_writing;

 private:
  void Note(const wchar_t* path) {
    const std::u8string utf8 = std::filesystem::path(path).u8string();
    const std::string name(utf8.begin(), utf8.end());
    if (name.find(".lock") == std::string::npos) opened_for_writing.push_back(name);
  }
};

using RecordingCalls = RecordingWin32Calls;
#else
// Remembers which files were opened for writing and can make chosen writes
// fail, as a full disk would.
class RecordingSysCalls : public posix::SysCalls {
 public:
  int Open(const char* path, int flags, mode_t mode) override {
    return Note(posix::SysCalls::Open(path, flags, mode), path, flags);
  }
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    return Note(posix::SysCalls::OpenAt(dir_fd, path, flags, mode), path, flags);
  }
  ssize_t Write(int fd, const void* data, size_t count) override {
    const auto it = paths_.find(fd);
    const std::string path = it == paths_.end() ? std::string() : it->second;
    if (fail_write && fail_write(path)) {
      errno = ENOSPC;
      return -1;
    }
    if (work_file_room && IsWorkFile(path)) {
      // A disk that fills up after that many bytes of the work file,
      // however the writes are cut.
      std::size_t& used = work_file_used_[fd];
      const std::size_t room = *work_file_room - std::min(used, *work_file_room);
      if (room == 0) {
        errno = ENOSPC;
        return -1;
      }
      const ssize_t wrote = posix::SysCalls::Write(fd, data, std::min(count, room));
      if (wrote > 0) used += static_cast<std::size_t>(wrote);
      return wrote;
    }
    return posix::SysCalls::Write(fd, data, count);
  }
  ssize_t Read(int fd, void* buffer, size_t count) override {
    const auto it = paths_.find(fd);
    if (unreadable_from && it != paths_.end() && it->second == unreadable_file) {
      // A bad spot: the bytes before it come back, then the read fails.
      const off_t at = ::lseek(fd, 0, SEEK_CUR);
      const auto bad = static_cast<off_t>(*unreadable_from);
      if (at >= bad) {
        errno = EIO;
        return -1;
      }
      count = std::min(count, static_cast<size_t>(bad - at));
    }
    const ssize_t got = posix::SysCalls::Read(fd, buffer, count);
    if (got > 0 && it != paths_.end()) bytes_read[it->second] += static_cast<std::size_t>(got);
    return got;
  }
  int Close(int fd) override {
    paths_.erase(fd);
    work_file_used_.erase(fd);
    return posix::SysCalls::Close(fd);
  }

  // Paths opened with intent to write, the run's lock files left out.
  std::vector<std::string> opened_for_writing;
  std::function<bool(const std::string& path)> fail_write;
  // Bytes the work file can take before the disk is full.
  std::optional<std::size_t> work_file_room;
  // The bytes of this file from that offset on cannot be read.
  std::string unreadable_file;
  std::optional<std::size_t> unreadable_from;
  // Bytes read from each file, by the name it was opened by.
  std::map<std::string, std::size_t> bytes_read;

 private:
  int Note(int fd, const char* path, int flags) {
    const std::string name = path;
    if (fd >= 0) paths_[fd] = name;
    const bool writing = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    if (writing && name.find(".lock") == std::string::npos) opened_for_writing.push_back(name);
    return fd;
  }
  std::map<int, std::string> paths_;
  std::map<int, std::size_t> work_file_used_;
};

using RecordingCalls = RecordingSysCalls;
#endif

class ApplyIpsPatchTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedChdir cd{dir.path()};
  RecordingCalls sys;
  std::unique_ptr<TestMachine> m;

  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "p");
    m = std::make_unique<TestMachine>(std::move(arguments), sys);
    return RunZobrix(*m);
  }

  // The screen head of the usage screen: rows 1-6 and 33 cells of row 7.
  void ExpectUsageScreenHead() {
    const ScreenImage& image = UsageScreenImage();
    for (std::size_t cell = 0; cell < ScreenHeadBytes / 2; ++cell) {
      const int column = static_cast<int>(cell % 80) + 1;
      const int row = static_cast<int>(cell / 80) + 1;
      ASSERT_EQ(m->CharAt(column, row), image[2 * cell]) << column << "," << row;
      ASSERT_EQ(m->AttributeAt(column, row), image[2 * cell + 1]) << column << "," << row;
    }
  }

  // Nothing but the lock was ever opened for writing: no work file, no
  // output, no replacement of the ROM.
  void ExpectNothingWritten() {
    EXPECT_TRUE(sys.opened_for_writing.empty())
        << sys.opened_for_writing.size() << " opened, first " << sys.opened_for_writing.front();
    EXPECT_TRUE(WorkFilesLeft(*m).empty());
  }
};

}  // namespace zobrix::testing
