// The lock through which one user's runs take turns on Windows: a byte lock
// on the file by another handle keeps no run waiting; a run behind another
// run of its user says so once, within a second, and gives up after ten
// seconds (on a clock the test runs); the lock file goes with its holder.
#include "platform/windows/input_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/file_system.h"
#include "platform/windows/scratch_folder.h"
#include "platform/windows/wide_text.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace zobrix::windows {
namespace {

using std::chrono::milliseconds;
using testing::ScratchFolder;
using testing::TempDir;
using testing::Utf8Path;

// Time passes only in the waiter's own pauses.
class FakeClock : public WaitClock {
 public:
  std::chrono::steady_clock::time_point Now() override { return start_ + elapsed_; }
  void Pause(milliseconds duration) override { elapsed_ += duration; }
  milliseconds elapsed() const { return elapsed_; }

 private:
  std::chrono::steady_clock::time_point start_{};
  milliseconds elapsed_{0};
};

std::vector<std::wstring> LockFilesIn(const std::string& folder) {
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW entry;
  const HANDLE search =
      ::FindFirstFileW((windows::WideFromUtf8(folder) + L"\\file.*.lock").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    found.emplace_back(entry.cFileName);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return found;
}

TEST(WindowsInputLockTest, AByteLockOnTheFileByAnotherHandleKeepsNoRunWaiting) {
  ScratchFolder folder(L"byte-locked");
  ASSERT_TRUE(folder.Write(L"rom.gb", "image"));
  // Any process that may open the file can lock a byte of it, the one far
  // past the end that runs once locked among them.
  const HANDLE other = ::CreateFileW(folder.PathOf(L"rom.gb").c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  at.OffsetHigh = 0x40000000;  // 2^62
  ASSERT_TRUE(
      ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  TempDir work;
  WindowsFileSystem run(work.path());
  std::optional<File> held =
      run.TryOpenLocked(Utf8Path(folder.PathOf(L"rom.gb")), LockWait::DoNotWait, {});
  EXPECT_TRUE(held);
  ::CloseHandle(other);
}

TEST(WindowsInputLockTest, ARunBehindAnotherRunSaysSoWithinASecondAndGivesUpAfterTenSeconds) {
  ScratchFolder folder(L"held-for-ever");
  ASSERT_TRUE(folder.Write(L"rom.gb", "image"));
  const std::string path = Utf8Path(folder.PathOf(L"rom.gb"));
  TempDir work;
  WindowsFileSystem first(work.path());
  std::optional<File> held = first.TryOpenLocked(path, LockWait::DoNotWait, {});
  ASSERT_TRUE(held);
  EXPECT_EQ(LockFilesIn(work.path()).size(), 1u);

  WindowsFileSystem second(work.path());
  FakeClock clock;
  second.SetWaitClock(clock);
  std::vector<milliseconds> notices;
  try {
    second.TryOpenLocked(path, LockWait::Wait, [&] { notices.push_back(clock.elapsed()); });
    ADD_FAILURE() << "a held file was locked twice";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::AccessDenied);
    EXPECT_EQ(error.host_reason(), FileInUseReason);
  }
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_LE(notices[0], milliseconds(1000));
  EXPECT_GE(clock.elapsed(), milliseconds(10000));
  EXPECT_LT(clock.elapsed(), milliseconds(10100));

  // The lock file goes with its holder; the next run takes it at once.
  held->Close();
  EXPECT_TRUE(LockFilesIn(work.path()).empty());
  EXPECT_TRUE(second.TryOpenLocked(path, LockWait::DoNotWait, {}));
}

}  // namespace
}  // namespace zobrix::windows
