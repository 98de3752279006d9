// What the report tests set and look at on a file in each host's own way:
// its read-only and hidden state, a size beyond 4 GiB without the bytes,
// and the state a reading command must leave exactly as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_mode.h"
#endif

#include "support/temp_dir.h"

namespace zobrix::testing {

inline std::filesystem::path HostPathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline void MakeDirectory(const std::string& path) {
  ASSERT_TRUE(std::filesystem::create_directory(HostPathOf(path))) << path;
}

#if defined(_WIN32)
inline std::wstring WidePath(const std::string& utf8) {
  return HostPathOf(utf8).wstring();
}
#endif

// Read-only as each host keeps it: mode 0444 exactly on POSIX, the
// read-only attribute on Windows.
inline void MakeReadOnly(const std::string& path) {
#if defined(_WIN32)
  SetReadOnly(path, true);
#else
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0) << path;
#endif
}

inline void ExpectStillReadOnly(const std::string& path) {
#if defined(_WIN32)
  EXPECT_TRUE(IsReadOnly(path)) << path;
#else
  EXPECT_EQ(FileMode(path), 0444u) << path;
#endif
}

// A name the directory search passes over as hidden: on POSIX a name with
// a leading dot; on Windows a file with the hidden or the system attribute
// of its own (the name does not matter).
#if defined(_WIN32)
inline void AddAttributes(const std::string& path, DWORD added) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), attributes | added)) << path;
}

inline bool HasAnyAttribute(const std::string& path, DWORD asked) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & asked) != 0;
}
#endif

// Grows a file to size bytes without writing them; false where the file
// system cannot hold such a file.
inline bool GrowWithoutWriting(const std::string& path, std::uint64_t size) {
#if defined(_WIN32)
  const HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  const bool grown = ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) != 0;
  ::CloseHandle(file);
  return grown;
#else
  return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
#endif
}

// What a command that only reads a file leaves as it was: on POSIX the
// mode, size and modification time to the nanosecond; on Windows the
// attributes, size and last write time.
struct FileState {
  std::uint64_t size = 0;
  std::uint32_t mode_or_attributes = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_fraction = 0;  // nanoseconds on POSIX, 100 ns on Windows
  bool operator==(const FileState&) const = default;
};

inline void PrintTo(const FileState& state, std::ostream* out) {
  *out << "size " << state.size << ", mode " << std::oct << state.mode_or_attributes << std::dec
       << ", modified " << state.modified_seconds << "." << state.modified_fraction;
}

inline FileState StateOf(const std::string& path) {
  FileState state;
#if defined(_WIN32)
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) << path;
  state.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  state.mode_or_attributes = data.dwFileAttributes;
  const std::uint64_t ticks = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                              data.ftLastWriteTime.dwLowDateTime;
  state.modified_seconds = static_cast<std::int64_t>(ticks / 10000000);
  state.modified_fraction = static_cast<std::int64_t>(ticks % 10000000);
#else
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  state.size = static_cast<std::uint64_t>(status.st_size);
  state.mode_or_attributes = status.st_mode;
  state.modified_seconds = status.st_mtim.tv_sec;
  state.modified_fraction = status.st_mtim.tv_nsec;
#endif
  return state;
}

}  // namespace zobrix::testing
