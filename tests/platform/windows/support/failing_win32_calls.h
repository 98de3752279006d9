// A Win32 seam for fault tests: counts calls, fails chosen ones, or runs an
// action just before one (to change a file at a chosen moment).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/windows/win32_calls.h"

namespace zobrix::testing {

class FailingWin32Calls : public windows::Win32Calls {
 public:
  // CreateFile counts CreatePrivateFile; GetAttributes counts
  // GetFileAttributesW and GetFileBasicInfo; SetAttributes counts
  // SetFileAttributesW and SetFileBasicInfo; Move counts the rename of an
  // open file, MoveFileExW and ReplaceFileW.
  enum class Call {
    CreateFile,
    ReadFile,
    WriteFile,
    SetFilePointer,
    GetFileSize,
    Flush,
    GetAttributes,
    SetAttributes,
    Move,
    Delete,
    SetEnd,
  };
  static constexpr std::size_t CallKinds = 12;

  // The nth call (from 1, counted from now on) of this kind fails with
  // error_code and does nothing.
  void FailNth(Call call, int nth, DWORD error_code);
  // The nth write from now on writes only its first `bytes` bytes and
  // reports that count (0: nothing written), as a full disk may.
  void ShortenNthWrite(int nth, DWORD bytes);
  // Runs action just before the nth call of this kind (from now on).
  void BeforeNth(Call call, int nth, std::function<void()> action);
  // Forgets every plan; the counts go on.
  void ClearFailures() { plans_.clear(); }

  int Count(Call call) const { return counts_[static_cast<std::size_t>(call)]; }
  // How many planned failures have happened.
  int Triggered() const { return triggered_; }

  HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flags) override;
  HANDLE CreatePrivateFileW(const wchar_t* path) override;
  BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read) override;
  BOOL WriteFile(HANDLE file, const void* data, DWORD count, DWORD* written) override;
  BOOL SetFilePointerEx(HANDLE file, LONGLONG distance, LONGLONG* new_position,
                        DWORD method) override;
  BOOL GetFileSizeEx(HANDLE file, LONGLONG* size) override;
  BOOL FlushFileBuffers(HANDLE file) override;
  BOOL SetEndOfFile(HANDLE file) override;
  DWORD GetFileAttributesW(const wchar_t* path) override;
  BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes) override;
  BOOL GetFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) override;
  BOOL SetFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) override;
  BOOL RenameByHandle(HANDLE file, FILE_RENAME_INFO* info, DWORD size) override;
  BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags) override;
  BOOL ReplaceFileW(const wchar_t* replaced, const wchar_t* replacement) override;
  BOOL DeleteFileW(const wchar_t* path) override;

 private:
  struct Plan {
    Call call = Call::CreateFile;
    int at_count = 0;  // the value of the count at which it happens
    DWORD error_code = 0;
    bool shorten = false;
    DWORD bytes = 0;
    std::function<void()> action;
  };

  // Counts the call and runs the actions planned for it; the failure
  // planned for it, if any.
  const Plan* CountAndCheck(Call call);
  // Counts the call; true (with the error code set) when it is to fail.
  bool Fails(Call call);

  std::array<int, CallKinds> counts_{};
  std::vector<Plan> plans_;
  int triggered_ = 0;
};

}  // namespace zobrix::testing
