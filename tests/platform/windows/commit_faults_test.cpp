// Every step of a commit failed in turn, and the checks that refuse a
// commit: the destination stays byte for byte and attribute for attribute
// as it was, and no temporary file is left beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>

#include <functional>
#include <optional>

#include "platform/windows/file_system.h"
#include "platform/windows/open_file.h"
#include "platform/windows/scratch_folder.h"
#include "support/case_names.h"
#include "support/failing_win32_calls.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace zobrix::windows {
namespace {

using testing::AttributesOfPath;
using testing::FailingWin32Calls;
using testing::ReadWholeFile;
using testing::ScratchFolder;
using testing::TempDir;
using testing::TemporaryFilesIn;
using testing::Utf8Path;
using testing::WriteWholeFile;
using Call = FailingWin32Calls::Call;

// Written into the destination at the start and compared again after a failed commit, so any byte
// the commit touched shows up.
constexpr const char* Original = "the original image";

// What a case does to the commit: plans faults on the seam, or changes the
// files at a chosen call. source and destination: the host paths.
struct Scene {
  // A reference, because the faults must be planned on the same object the file system under test
  // makes its calls through; the two paths are copies.
  FailingWin32Calls& calls;
  std::wstring destination;
  std::wstring source;
};

// One row of the table below. The plan is a std::function, so a row can hold either a lambda or
// one of the named Rewrite functions.
struct CommitFaultCase {
  const char* name;
  // googletest finds this by argument-dependent lookup and prints the case's name; without it a
  // failure would show the struct as raw bytes.
  friend void PrintTo(const CommitFaultCase& c, std::ostream* out) { *out << c.name; }
  // Sets the attribute on the file before the commit and also selects
  // ReadOnlyDestination::Replace, so that the commit is not refused for the attribute itself.
  bool read_only_destination;
  // Planned after the new content is written, before the commit.
  std::function<void(Scene&)> plan;
  // The DOS error the commit must throw. In this table 100 also marks the rows that change a file
  // instead of failing a call, and the test body branches on that number, so a new row with 100
  // skips the checks on the fault and on the destination.
  int expected_error;
};

class WindowsCommitFaultTest : public ::testing::TestWithParam<CommitFaultCase> {};

// Sets up the files, takes the attributes and stamp the commit will be held to, arms the case's
// plan, then writes and commits. The checks come after the replacement is destroyed, so they see
// the folder as a caller would find it afterwards.
TEST_P(WindowsCommitFaultTest, LeavesTheDestinationAsItWasAndNoTemporaryFile) {
  const CommitFaultCase& fault = GetParam();
  ScratchFolder folder(L"commit-fault");
  ASSERT_TRUE(folder.Write(L"rom.gb", Original));
  ASSERT_TRUE(folder.Write(L"patch.ips", "source bytes"));
  const std::wstring destination = folder.PathOf(L"rom.gb");
  if (fault.read_only_destination) {
    ASSERT_TRUE(::SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  // Read after the read-only attribute is set, so the later comparison covers that bit too.
  const DWORD attributes_before = AttributesOfPath(destination);

  FailingWin32Calls calls;
  TempDir work;
  WindowsFileSystem files(work.path(), calls);
  const std::string path = Utf8Path(destination);
  File source = files.OpenRead(Utf8Path(folder.PathOf(L"patch.ips")));
  const std::optional<Attributes> found = files.GetAttributes(path);
  ASSERT_TRUE(found);
  // Taken before the plan can change anything: this is the state the commit compares the
  // destination with, and a later stamp would already include the change.
  const FileStamp found_stamp = windows::StampOfPath(calls, destination);
  // Declared outside the block below because the Rewrite callbacks keep a reference to it and run
  // during the commit.
  Scene scene{calls, destination, folder.PathOf(L"patch.ips")};
  int error = 0;
  {
    // Created outside the try, so an exception here fails the test and is not mistaken for the
    // planned error.
    ReplacementFile replacement = files.CreateReplacement(
        path,
        fault.read_only_destination ? ReadOnlyDestination::Replace : ReadOnlyDestination::Refuse,
        LinkRule::Follow);
    try {
      // Runs ahead of Write, so that a fault planned on WriteFile is armed before any new content
      // goes out. An exception from Write and one from Commit reach the same catch.
      fault.plan(scene);
      replacement.Write("the new image, longer than the old one");
      // The check takes a pointer to the open source, so source has to live until Commit returns.
      replacement.Commit(*found, CommitCheck{found_stamp, {&source}});
    } catch (const IoError& thrown) {
      error = static_cast<int>(thrown.error());
    }
  }
  // A commit that goes through leaves error at 0, which no row expects, so an unexpected success
  // fails here.
  EXPECT_EQ(error, fault.expected_error);
  // Shows that the planned fault was really reached. A row with 100 plans none, so it counts as 0
  // + 1 and passes; any other row needs Triggered() to be at least 1.
  EXPECT_GT(calls.Triggered() + (fault.expected_error == 100 ? 1 : 0), 0);
  if (fault.expected_error != 100) {
    // A check that fails leaves what the other process made.
    EXPECT_EQ(ReadWholeFile(destination), Original);
    // For a read-only destination the attribute must be present after the failure, even if the
    // commit cleared it on the way to the move.
    EXPECT_EQ(AttributesOfPath(destination), attributes_before);
  }
  EXPECT_EQ(TemporaryFilesIn(folder.path()), std::set<std::wstring>{});
}

void RewriteDestination(Scene& scene) {
  // The change runs just before the first flush, when the new content is written but the commit
  // has not finished. The read-only attribute comes off first because Windows refuses to open such
  // a file for writing.
  scene.calls.BeforeNth(Call::Flush, 1, [&scene] {
    ::SetFileAttributesW(scene.destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    // 19 bytes against the 18 of the original, so the file differs in length as well as in
    // content.
    WriteWholeFile(scene.destination, "another run's image");
  });
}

// Leaves the destination alone, so only the source handed to CommitCheck can make the commit
// refuse.
void RewriteSource(Scene& scene) {
  scene.calls.BeforeNth(Call::Flush, 1,
                        [&scene] { WriteWholeFile(scene.source, "changed source bytes"); });
}

// The rows pair a Windows error with the DOS error expected from it: disk full, device and write
// faults give 101, access denied and a failed replacement give 5. The number in FailNth picks
// which call of that kind fails, so adding or reordering such calls in the commit can move a fault
// to another step.
INSTANTIATE_TEST_SUITE_P(
    Faults, WindowsCommitFaultTest,
    ::testing::Values(
        CommitFaultCase{"WriteFails", false,
                        [](Scene& s) { s.calls.FailNth(Call::WriteFile, 1, ERROR_DISK_FULL); },
                        101},
        CommitFaultCase{"FlushFails", false,
                        [](Scene& s) { s.calls.FailNth(Call::Flush, 1, ERROR_IO_DEVICE); }, 101},
        CommitFaultCase{
            "AttributesFail", false,
            [](Scene& s) { s.calls.FailNth(Call::SetAttributes, 1, ERROR_ACCESS_DENIED); }, 5},
        CommitFaultCase{"MoveFails", false,
                        [](Scene& s) { s.calls.FailNth(Call::Move, 1, ERROR_ACCESS_DENIED); }, 5},
        // Wine knows no rename that replaces an open file: the commit
        // falls back to ReplaceFileW, the second call of the kind there.
        CommitFaultCase{
            "FallbackReplaceFails", false,
            [](Scene& s) { s.calls.FailNth(Call::Move, 2, ERROR_UNABLE_TO_REMOVE_REPLACED); }, 5},
        CommitFaultCase{"MoveOverReadOnlyFails", true,
                        [](Scene& s) { s.calls.FailNth(Call::Move, 1, ERROR_WRITE_FAULT); }, 101},
        CommitFaultCase{
            "ClearingReadOnlyFails", true,
            [](Scene& s) { s.calls.FailNth(Call::SetAttributes, 2, ERROR_ACCESS_DENIED); }, 5},
        CommitFaultCase{"DestinationChanged", false, RewriteDestination, 100},
        CommitFaultCase{"ReadOnlyDestinationChanged", true, RewriteDestination, 100},
        CommitFaultCase{"SourceChanged", false, RewriteSource, 100}),
    testing::NameOfParam());

TEST(WindowsCommitTest, ADestinationThatAppearedIsNotReplaced) {
  ScratchFolder folder(L"appeared");
  const std::wstring destination = folder.PathOf(L"out.gb");
  TempDir work;
  WindowsFileSystem files(work.path());
  ReplacementFile replacement =
      files.CreateReplacement(Utf8Path(destination), ReadOnlyDestination::Refuse, LinkRule::Follow);
  replacement.Write("new");
  // Made after the replacement was prepared and before the commit, which is still told that
  // nothing was there.
  ASSERT_TRUE(WriteWholeFile(destination, "made meanwhile"));
  try {
    replacement.Commit(std::nullopt, CommitCheck{FileStamp{}, {}});
    FAIL() << "the commit replaced a file that appeared";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::DiskReadError);
  }
  EXPECT_EQ(ReadWholeFile(destination), "made meanwhile");
  // The replacement is still alive here, so the failed commit itself must have removed the
  // temporary file; the destructor has not run yet.
  EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
}

// Another program that holds the destination open without letting it be
// deleted keeps it: the commit fails with access denied and leaves it.
TEST(WindowsCommitTest, ADestinationHeldWithoutDeleteSharingIsLeftAsItWas) {
  ScratchFolder folder(L"held");
  ASSERT_TRUE(folder.Write(L"rom.gb", Original));
  const std::wstring destination = folder.PathOf(L"rom.gb");
  // FILE_SHARE_DELETE is left out on purpose: while this handle is open, Windows will not let the
  // file be deleted or replaced by a rename.
  const HANDLE reader =
      ::CreateFileW(destination.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  TempDir work;
  WindowsFileSystem files(work.path());
  int error = 0;
  try {
    ReplacementFile replacement = files.CreateReplacement(
        Utf8Path(destination), ReadOnlyDestination::Refuse, LinkRule::Follow);
    replacement.Write("new");
    // No CommitCheck is passed, so the test relies on the open handle to stop the commit.
    replacement.Commit(std::nullopt);
  } catch (const IoError& thrown) {
    error = static_cast<int>(thrown.error());
  }
  ::CloseHandle(reader);
  EXPECT_EQ(error, 5);
  EXPECT_EQ(ReadWholeFile(destination), Original);
  EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
}

TEST(WindowsCommitTest, AnUncommittedReplacementIsDiscarded) {
  ScratchFolder folder(L"discard");
  ASSERT_TRUE(folder.Write(L"rom.gb", Original));
  TempDir work;
  WindowsFileSystem files(work.path());
  {
    ReplacementFile replacement = files.CreateReplacement(
        Utf8Path(folder.PathOf(L"rom.gb")), ReadOnlyDestination::Refuse, LinkRule::Follow);
    replacement.Write("never committed");
    // Proves that the temporary file exists in the destination's own folder; without this, the
    // empty folder at the end could mean that it was never made.
    EXPECT_EQ(TemporaryFilesIn(folder.path()).size(), 1u);
  }
  EXPECT_EQ(ReadWholeFile(folder.PathOf(L"rom.gb")), Original);
  EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
}

}  // namespace
}  // namespace zobrix::windows
