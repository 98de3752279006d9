// The commit's last window on Windows: the destination is changed just
// before each call of the commit in turn, from the flush of the new
// content up to the move; every such change is found by the check and
// kept, so that nothing but the move follows the check.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/windows/file_system.h"
#include "platform/windows/open_file.h"
#include "platform/windows/scratch_folder.h"
#include "support/failing_win32_calls.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace zobrix::windows {
namespace {

using testing::FailingWin32Calls;
using testing::ReadWholeFile;
using testing::ScratchFolder;
using testing::TempDir;
using testing::TemporaryFilesIn;
using testing::Utf8Path;
using testing::WriteWholeFile;

// Notes the kind of each call once recording starts, and runs a change
// just before the nth of them.
class CallOrderWin32Calls : public FailingWin32Calls {
 public:
  // Called right before Commit, so calls made while opening, stamping and writing are left out and
  // call 1 is the commit's first.
  void StartRecording() { recording_ = true; }
  // nth counts from 1. With 0 the change does not run, because Note compares only after adding a
  // call, when the count is at least 1.
  void ChangeBefore(std::size_t nth, std::function<void()> change) {
    change_at_ = nth;
    change_ = std::move(change);
  }
  const std::vector<std::string>& calls() const { return calls_; }

  // Like the overrides below, notes the call first and then forwards it, so a change lands before
  // the real call takes effect. A call of the seam without an override here is not counted and
  // gets no change before it.
  HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flags) override {
    Note("CreateFileW");
    return FailingWin32Calls::CreateFileW(path, access, share, disposition, flags);
  }
  BOOL FlushFileBuffers(HANDLE file) override {
    Note("FlushFileBuffers");
    return FailingWin32Calls::FlushFileBuffers(file);
  }
  BOOL CloseHandle(HANDLE file) override {
    Note("CloseHandle");
    return FailingWin32Calls::CloseHandle(file);
  }
  DWORD GetFileAttributesW(const wchar_t* path) override {
    Note("GetFileAttributesW");
    return FailingWin32Calls::GetFileAttributesW(path);
  }
  BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes) override {
    Note("SetFileAttributesW");
    return FailingWin32Calls::SetFileAttributesW(path, attributes);
  }
  BOOL GetFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) override {
    Note("GetFileBasicInfo");
    return FailingWin32Calls::GetFileBasicInfo(file, info);
  }
  BOOL SetFileBasicInfo(HANDLE file, FILE_BASIC_INFO* info) override {
    Note("SetFileBasicInfo");
    return FailingWin32Calls::SetFileBasicInfo(file, info);
  }
  BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) override {
    Note("GetFileInformationByHandle");
    return FailingWin32Calls::GetFileInformationByHandle(file, info);
  }
  // This and the next two are the calls that IsMove looks for; the noted names must match its
  // strings exactly.
  BOOL RenameByHandle(HANDLE file, FILE_RENAME_INFO* info, DWORD size) override {
    Note("RenameByHandle");
    return FailingWin32Calls::RenameByHandle(file, info, size);
  }
  BOOL MoveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags) override {
    Note("MoveFileExW");
    return FailingWin32Calls::MoveFileExW(from, to, flags);
  }
  BOOL ReplaceFileW(const wchar_t* replaced, const wchar_t* replacement) override {
    Note("ReplaceFileW");
    return FailingWin32Calls::ReplaceFileW(replaced, replacement);
  }

 private:
  // Adds the call, then compares the count: with nth 3, the third call makes the size 3 and the
  // change runs before that call is forwarded. The size only grows, so the change runs once at
  // most.
  void Note(const char* call) {
    if (!recording_) return;
    calls_.emplace_back(call);
    if (calls_.size() == change_at_ && change_) change_();
  }

  bool recording_ = false;
  std::vector<std::string> calls_;
  std::size_t change_at_ = 0;
  std::function<void()> change_;
};

// The commit may put the new file in place by any of these three calls, and the first of them
// closes the window under test.
bool IsMove(const std::string& call) {
  return call == "RenameByHandle" || call == "MoveFileExW" || call == "ReplaceFileW";
}

struct WindowCase {
  const char* name;
  // When false, the commit is given no attributes and an empty FileStamp, and the change creates
  // the file instead of rewriting it.
  bool exists;
  bool read_only;
};

const WindowCase WindowCases[] = {
    {"writable destination", true, false},
    {"read-only destination", true, true},
    {"new destination", false, false},
};

// The calls run on past the commit, since recording is still on when the replacement is destroyed;
// the test reads them only up to the first move.
struct CommitSeen {
  int error = 0;  // the DOS error the commit ended with; 0: committed
  std::vector<std::string> calls;
};

// One commit of a new image over the case's destination in a fresh folder,
// the destination changed before the nth call of the commit (0: never).
CommitSeen CommitWithChange(const WindowCase& c, std::size_t change_at, std::string* left) {
  ScratchFolder folder(L"commit-window");
  const std::wstring destination = folder.PathOf(L"rom.gb");
  // EXPECT and not ASSERT throughout this function, because googletest's ASSERT macros return
  // without a value and need a void function.
  EXPECT_TRUE(folder.Write(L"patch.ips", "source bytes"));
  if (c.exists) {
    EXPECT_TRUE(folder.Write(L"rom.gb", "the original image"));
  }
  if (c.read_only) {
    EXPECT_TRUE(::SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  CallOrderWin32Calls calls;
  TempDir work;
  WindowsFileSystem files(work.path(), calls);
  File source = files.OpenRead(Utf8Path(folder.PathOf(L"patch.ips")));
  const std::optional<Attributes> found = files.GetAttributes(Utf8Path(destination));
  // Goes through the recording object too, but before StartRecording, so it does not shift the
  // count.
  const FileStamp stamp = c.exists ? windows::StampOfPath(calls, destination) : FileStamp{};
  // Uses the Win32 functions directly, not the recording object, so the change adds no calls of
  // its own. For a new destination, clearing the attributes simply fails and the write makes the
  // file.
  calls.ChangeBefore(change_at, [&] {
    ::SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    *left = "another run's image";
    WriteWholeFile(destination, *left);
  });
  CommitSeen seen;
  {
    ReplacementFile replacement = files.CreateReplacement(
        Utf8Path(destination),
        c.read_only ? ReadOnlyDestination::Replace : ReadOnlyDestination::Refuse, LinkRule::Follow);
    replacement.Write("the new image, longer than the old one");
    // Placed after Write and directly before Commit; any earlier and the numbers would no longer
    // mean calls of the commit.
    calls.StartRecording();
    try {
      replacement.Commit(found, CommitCheck{stamp, {&source}});
    } catch (const IoError& thrown) {
      seen.error = static_cast<int>(thrown.error());
    }
  }
  seen.calls = calls.calls();
  if (change_at != 0) {
    // Also proves that the change ran: otherwise left would still be the caller's empty string and
    // would not match the file.
    EXPECT_EQ(ReadWholeFile(destination), std::optional<std::string>(*left));
  }
  EXPECT_EQ(TemporaryFilesIn(folder.path()), std::set<std::wstring>{});
  return seen;
}

// Each case first commits undisturbed to learn its order of calls, then is repeated in a fresh
// folder once for each call ahead of the move. This relies on the commit making the same calls in
// the same order up to the change.
TEST(WindowsCommitWindowTest, ChangeAtAnyCallOfTheCommitBeforeTheMoveIsKept) {
  for (const WindowCase& c : WindowCases) {
    std::string unused;
    const CommitSeen plain = CommitWithChange(c, 0, &unused);
    ASSERT_EQ(plain.error, 0) << c.name;
    std::size_t first_move = 0;
    while (first_move < plain.calls.size() && !IsMove(plain.calls[first_move])) ++first_move;
    // Without a move among the calls, the loop below would have no end to its window.
    ASSERT_LT(first_move, plain.calls.size()) << c.name;
    // With no call ahead of the move, the loop would not run at all and the test would pass
    // without trying anything.
    ASSERT_GT(first_move, 0u) << c.name;
    // first_move is an index from 0 and so also the number of calls ahead of the move. For flush,
    // close, rename it is 2, and changes are tried before calls 1 and 2. Call 3, the move, is left
    // out: a change there comes after the check and cannot be found.
    for (std::size_t at = 1; at <= first_move; ++at) {
      std::string left;
      const CommitSeen seen = CommitWithChange(c, at, &left);
      // The name comes from the undisturbed run, whose list counts from 0, hence at - 1.
      EXPECT_EQ(seen.error, 100) << c.name << ", change before " << plain.calls[at - 1];
    }
  }
}

}  // namespace
}  // namespace zobrix::windows
