// The fault-injecting Win32 seam.
#include "support/failing_win32_calls.h"

#include <algorithm>
#include <utility>

namespace zobrix::testing {

// Lets a test plan faults for Win32 calls and then has the overrides below carry them out.
// Planning a fault fixes an absolute count: with 3 calls of a kind already made, nth 2 is stored
// as 5, and an nth below 1 is never reached. Each override counts its call through CountAndCheck,
// directly or by way of Fails, before anything reaches the real system. A planned failure returns
// the failure value of that function, and otherwise the base class does the work.
void FailingWin32Calls::FailNth(Call call, int nth, DWORD error_code) {
  Plan plan;
  plan.call = call;
  plan.at_count = Count(call) + nth;
  plan.error_code = error_code;
  plans_.push_back(std::move(plan));
}

// Shares the WriteFile count with FailNth and BeforeNth, so plans from all three can meet on one
// write.
void FailingWin32Calls::ShortenNthWrite(int nth, DWORD bytes) {
  Plan plan;
  plan.call = Call::WriteFile;
  plan.at_count = Count(Call::WriteFile) + nth;
  plan.shorten = true;
  plan.bytes = bytes;
  plans_.push_back(std::move(plan));
}

// Leaves error_code and shorten at their defaults, since CountAndCheck tells an action from a
// failure by whether the plan holds a function.
void FailingWin32Calls::BeforeNth(Call call, int nth, std::function<void()> action) {
  Plan plan;
  plan.call = call;
  plan.at_count = Count(call) + nth;
  plan.action = std::move(action);
  plans_.push_back(std::move(plan));
}

// The result points into plans_, so it holds only until the plans next change; the callers use it
// at once.
const FailingWin32Calls::Plan* FailingWin32Calls::CountAndCheck(Call call) {
  // The count is copied to a local, so an action that makes further calls of this kind does not
  // change which plans match here.
  const int count = ++counts_[static_cast<std::size_t>(call)];
  const Plan* failure = nullptr;
  // The loop does not stop at a failure, so actions planned later for the same call still run.
  // When two failures meet on one call, both add to triggered_ and the one planned last is
  // returned. Actions do not add to triggered_.
  for (const Plan& plan : plans_) {
    if (plan.call != call || plan.at_count != count) continue;
    if (plan.action) {
      plan.action();
    } else {
      ++triggered_;
      failure = &plan;
    }
  }
  return failure;
}

// The error code is set after CountAndCheck has run the actions, so nothing they call can replace
// it.
bool FailingWin32Calls::Fails(Call call) {
  const Plan* failure = CountAndCheck(call);
  if (failure == nullptr) return false;
  ::SetLastError(failure->error_code);
  return true;
}

HANDLE FailingWin32Calls::CreateFileW(const wchar_t* path, DWORD access, DWORD share,
                                      DWORD disposition, DWORD flags) {
  // The real call is skipped altogether, so a planned failure neither creates nor truncates a
  // file.
  if (Fails(Call::CreateFile)) return INVALID_HANDLE_VALUE;
  return Win32Calls::CreateFileW(path, access, share, disposition, flags);
}

HANDLE FailingWin32Calls::CreatePrivateFileW(const wchar_t* path) {
  if (Fails(Call::CreateFile)) return INVALID_HANDLE_VALUE;
  return Win32Calls::CreatePrivateFileW(path);
}

BOOL FailingWin32Calls::ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read) {
  if (Fails(Call::ReadFile)) return FALSE;
  return Win32Calls::ReadFile(file, buffer, count, read);
}

BOOL FailingWin32Calls::WriteFile(HANDLE file, const void* data, DWORD count, DWORD* written) {
  // Uses CountAndCheck rather than Fails because a shortened write must report success and needs
  // the plan's byte limit.
  const Plan* failure = CountAndCheck(Call::WriteFile);
  if (failure == nullptr) return Win32Calls::WriteFile(file, data, count, written);
  if (failure->shorten) {
    // With a limit of 30, a write of 100 bytes passes on 30, while a write of 10 goes through
    // whole.
    const DWORD bytes = std::min(count, failure->bytes);
    // A limit of 0, or an empty write, succeeds with a count of 0 and never reaches the system.
    if (bytes == 0) {
      *written = 0;
      return TRUE;
    }
    return Win32Calls::WriteFile(file, data, bytes, written);
  }
  ::SetLastError(failure->error_code);
  return FALSE;
}

BOOL FailingWin32Calls::SetFilePointerEx(HANDLE file, LONGLONG distance, LONGLONG* new_position,
                                         DWORD method) {
  if (Fails(Call::SetFilePointer)) return FALSE;
  return Win32Calls::SetFilePointerEx(file, distance, new_position, method);
}

BOOL FailingWin32Calls::GetFileSizeEx(HANDLE file, LONGLONG* size) {
  if (Fails(Call::GetFileSize)) return FALSE;
  return Win32Calls::GetFileSizeEx(file, size);
}

BOOL FailingWin32Calls::SetEndOfFile(HANDLE file) {
  if (Fails(Call::SetEnd)) return FALSE;
  return Win32Calls::SetEndOfFile(file);
}

BOOL FailingWin32Calls::FlushFileBuffers(HANDLE file) {
  if (Fails(Call::Flush)) return FALSE;
  return Win32Calls::FlushFileBuffers(file);
}

DWORD FailingWin32Calls::GetFileAttributesW(const wchar_t* path) {
  // This function signals failure by an attribute value, not by FALSE as its neighbours do.
  if (Fails(Call::GetAttributes)) return INVALID_FILE_ATTRIBUTES;
  return Win32Calls::GetFileAttributesW(path);
}

BOOL FailingWin32Calls::SetFileAttributesW(const wchar_t* path, DWORD attributes) {
  if (Fails(Call::SetAttributes)) return FALSE;
  return Win32Calls::SetFileAttributesW(path, attributes);
}

BOOL FailingWin32Calls::GetFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) {
  if (Fails(Call::GetAttributes)) return FALSE;
  return Win32Calls::GetFileBasicInfo(file, info);
}

BOOL FailingWin32Calls::SetFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) {
  if (Fails(Call::SetAttributes)) return FALSE;
  return Win32Calls::SetFileBasicInfo(file, info);
}

BOOL FailingWin32Calls::RenameByHandle(HANDLE file, FILE_RENAME_INFO* info, DWORD size) {
  // Shares its count with the two functions below: FailNth(Call::Move, 2, ...) fails a MoveFileExW
  // that follows one rename by handle.
  if (Fails(Call::Move)) return FALSE;
  return Win32Calls::RenameByHandle(file, info, size);
}

BOOL FailingWin32Calls::MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags) {
  if (Fails(Call::Move)) return FALSE;
  return Win32Calls::MoveFileExW(from, to, flags);
}

BOOL FailingWin32Calls::ReplaceFileW(const wchar_t* replaced, const wchar_t* replacement) {
  if (Fails(Call::Move)) return FALSE;
  return Win32Calls::ReplaceFileW(replaced, replacement);
}

BOOL FailingWin32Calls::DeleteFileW(const wchar_t* path) {
  if (Fails(Call::Delete)) return FALSE;
  return Win32Calls::DeleteFileW(path);
}

}  // namespace zobrix::testing
