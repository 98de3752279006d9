// Reads, writes, positions, stamps, locks and attributes of a handle.
#include "platform/windows/open_file.h"

#include <limits>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/windows/file_info.h"
#include "platform/windows/win32_errors.h"

namespace zobrix::windows {

namespace {

// Serves the program's 32-bit reads, writes and seeks on a Win32 handle, keeping a cached offset
// so that a known position costs no system call. Read, Write and Seek mark that offset unknown
// before they touch the handle and set it again on success, so after a failure the next caller
// asks the system where the pointer stands. Sizes and offsets are held in 64 bits and checked
// against the 32-bit limit before they are narrowed. Failures mostly become exceptions that carry
// the path the program used.
constexpr long long LargestPosition = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void ThrowTooLarge(DosError error, const std::string& path) {
  throw IoError(error, path, DescribeWin32Error(ERROR_FILE_TOO_LARGE));
}

}  // namespace

WindowsOpenFile::WindowsOpenFile(HANDLE handle, std::string path, Win32Calls& calls,
                                 HandleAccess access)
    : handle_(handle), path_(std::move(path)), calls_(calls), access_(access) {}

WindowsOpenFile::~WindowsOpenFile() {
  CloseQuietly();
}

// The member is invalidated as the handle is closed, so a second call, or the destructor after
// Close, does nothing.
void WindowsOpenFile::CloseQuietly() noexcept {
  if (handle_ != INVALID_HANDLE_VALUE)
    calls_.CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
}

// When the system cannot tell the position, the result stays -1 and the last error is still that
// of SetFilePointerEx, which Truncate and Position report.
long long WindowsOpenFile::CurrentOffset() {
  if (position_ < 0) {
    LONGLONG now = -1;
    if (calls_.SetFilePointerEx(handle_, 0, &now, FILE_CURRENT)) position_ = now;
  }
  return position_;
}

std::uint32_t WindowsOpenFile::Read(void* buffer, std::uint32_t count) {
  const long long position = CurrentOffset();
  if (position > LargestPosition) ThrowTooLarge(DosError::DiskReadError, path_);
  // Nothing beyond the largest 32-bit position is ever read.
  if (position >= 0 && count > LargestPosition - position) {
    count = static_cast<std::uint32_t>(LargestPosition - position);
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::uint32_t done = 0;
  // Until the read is done the handle's position is the truth.
  position_ = -1;
  // One ReadFile may return less than was asked, as a pipe does, so the loop runs until the count
  // is met or the input ends.
  while (done < count) {
    DWORD got = 0;
    if (!calls_.ReadFile(handle_, bytes + done, count - done, &got)) {
      const DWORD error = ::GetLastError();
      // A pipe whose writer has closed counts as the end of input: the bytes read so far are
      // returned.
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
      ThrowWin32Error(error, Operation::Read, path_);
    }
    if (got == 0) break;
    done += got;
  }
  if (position >= 0) position_ = position + done;
  return done;
}

void WindowsOpenFile::Write(const void* data, std::uint32_t count) {
  const long long position = CurrentOffset();
  // Unlike a read, a write that would pass the limit is refused whole, before any byte is written.
  if (position >= 0 && static_cast<long long>(count) > LargestPosition - position) {
    ThrowTooLarge(DosError::DiskWriteError, path_);
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint32_t done = 0;
  position_ = -1;
  while (done < count) {
    DWORD wrote = 0;
    if (!calls_.WriteFile(handle_, bytes + done, count - done, &wrote)) {
      ThrowLastError(Operation::Write, path_);
    }
    // A success that wrote nothing would otherwise repeat this loop forever.
    if (wrote == 0) {
      throw IoError(DosError::DiskWriteError, path_,
                    "short write: " + std::to_string(done) + " of " + std::to_string(count) +
                        " bytes written");
    }
    done += wrote;
  }
  if (position >= 0) position_ = position + done;
}

void WindowsOpenFile::Seek(std::uint32_t position) {
  // An unknown offset is -1 and equals no 32-bit position, so it always leads to a real seek.
  if (position_ == static_cast<long long>(position)) return;
  position_ = -1;
  if (!calls_.SetFilePointerEx(handle_, static_cast<LONGLONG>(position), nullptr, FILE_BEGIN)) {
    ThrowLastError(Operation::Read, path_);
  }
  position_ = static_cast<long long>(position);
}

void WindowsOpenFile::Truncate() {
  // The file ends where its pointer stands, which the cached offset names.
  if (CurrentOffset() < 0) ThrowLastError(Operation::Write, path_);
  if (!calls_.SetEndOfFile(handle_)) ThrowLastError(Operation::Write, path_);
}

std::uint32_t WindowsOpenFile::Position() {
  const long long position = CurrentOffset();
  if (position < 0) ThrowLastError(Operation::Read, path_);
  if (position > LargestPosition) ThrowTooLarge(DosError::DiskReadError, path_);
  return static_cast<std::uint32_t>(position);
}

std::uint32_t WindowsOpenFile::Size() {
  LONGLONG size = 0;
  if (!calls_.GetFileSizeEx(handle_, &size)) ThrowLastError(Operation::Read, path_);
  if (size > LargestPosition) ThrowTooLarge(DosError::DiskReadError, path_);
  return static_cast<std::uint32_t>(size);
}

FileStamp WindowsOpenFile::StampNow() const {
  if (handle_ == INVALID_HANDLE_VALUE) return FileStamp{};
  return StampOfHandle(handle_);
}

Attributes WindowsOpenFile::CurrentAttributes() const {
  FILE_BASIC_INFO info{};
  if (!calls_.GetFileBasicInfo(handle_, &info)) ThrowLastError(Operation::Read, path_);
  return AttributesOfWin32(info.FileAttributes);
}

bool WindowsOpenFile::ChangeAttributes(const Attributes& attributes) {
  FILE_BASIC_INFO info{};
  if (handle_ == INVALID_HANDLE_VALUE || !calls_.GetFileBasicInfo(handle_, &info)) return false;
  const DWORD wanted = Win32AttributesToSet(attributes, info.FileAttributes);
  if (wanted == info.FileAttributes) return true;
  // Zero times are left as they are.
  FILE_BASIC_INFO change{};
  change.FileAttributes = wanted;
  return calls_.SetFileBasicInfo(handle_, &change) != 0;
}

void WindowsOpenFile::Close() {
  // A failed close is reported just for a writable file, where it may mean lost data.
  const bool written = writable();
  const BOOL closed = calls_.CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  if (!closed && written) ThrowLastError(Operation::Write, path_);
}

FileStamp StampOfPath(Win32Calls& calls, const std::wstring& host_path, bool no_follow) {
  // CreateFileW opens a directory only with this flag, so directories get a stamp too.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (no_follow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE file = calls.CreateFileW(host_path.c_str(), FILE_READ_ATTRIBUTES, ShareEverything,
                                        OPEN_EXISTING, flags);
  if (file == INVALID_HANDLE_VALUE) return FileStamp{};
  const FileStamp stamp = StampOfHandle(file);
  calls.CloseHandle(file);
  return stamp;
}

}  // namespace zobrix::windows
