// Lock files named by a file's identity in the work folder, held open
// without sharing and deleted on close.
#include "platform/windows/input_lock.h"

#include "platform/files/work_file_name.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_errors.h"

namespace zobrix::windows {

namespace {

class WindowsInputLock : public FileHold {
 public:
  WindowsInputLock(Win32Calls& calls, HANDLE handle) : calls_(calls), handle_(handle) {}
  ~WindowsInputLock() override { calls_.CloseHandle(handle_); }
  WindowsInputLock(const WindowsInputLock&) = delete;
  WindowsInputLock& operator=(const WindowsInputLock&) = delete;

 private:
  Win32Calls& calls_;
  HANDLE handle_;
};

std::wstring LockFilePath(const std::string& work_directory, const FileStamp& identity) {
  const std::string name = InputLockFileName(identity.device, identity.inode);
  std::string path = work_directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return WideFromUtf8(path + name);
}

// Each hold is a file of its own (the last one went with its handle): its
// index tells one holder from the next. An open for attributes only is
// never refused for sharing.
std::uint64_t HolderOf(Win32Calls& calls, const std::wstring& lock_path) {
  const HANDLE file =
      calls.CreateFileW(lock_path.c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = calls.GetFileInformationByHandle(file, &info) != 0;
  calls.CloseHandle(file);
  if (!known) return 0;
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

LockTry TryLockFile(Win32Calls& calls, const std::wstring& lock_path, const std::string& path,
                    HANDLE& held) {
  held = calls.CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE);
  if (held != INVALID_HANDLE_VALUE) return LockTry{LockResult::Locked, 0};
  const DWORD error = ::GetLastError();
  // Open in another run, or closed a moment ago and being deleted.
  const bool busy = error == ERROR_SHARING_VIOLATION ||
                    (error == ERROR_ACCESS_DENIED &&
                     calls.GetFileAttributesW(lock_path.c_str()) != INVALID_FILE_ATTRIBUTES);
  if (busy) return LockTry{LockResult::Busy, HolderOf(calls, lock_path)};
  ThrowWin32Error(error, Operation::Open, path);
}

}  // namespace

std::unique_ptr<FileHold> TakeWindowsInputLock(Win32Calls& calls, WaitClock& clock,
                                               const std::string& work_directory,
                                               const FileStamp& identity, LockWait wait,
                                               const LockWaitNotice& notice,
                                               const std::string& path) {
  const std::wstring lock_path = LockFilePath(work_directory, identity);
  HANDLE held = INVALID_HANDLE_VALUE;
  const LockResult result = WaitForLock(
      clock, wait, [&] { return TryLockFile(calls, lock_path, path, held); }, notice, path,
      FileInUseReason);
  if (result != LockResult::Locked) return nullptr;
  return std::make_unique<WindowsInputLock>(calls, held);
}

}  // namespace zobrix::windows
