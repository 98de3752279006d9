// An open file over a handle: reads, writes and their failures, 32-bit
// positions over 64-bit sizes, and the lock that keeps other runs out.
#include "platform/windows/open_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>

#include "platform/dos/dos_errors.h"
#include "platform/windows/scratch_folder.h"
#include "support/case_names.h"
#include "support/failing_win32_calls.h"
#include "support/file_contents.h"

namespace zobrix::windows {
namespace {

using zobrix::testing::FailingWin32Calls;
using zobrix::testing::ReadWholeFile;
using zobrix::testing::ScratchFolder;
using Call = FailingWin32Calls::Call;

// Opens through the given calls, so that a test with failing calls has the same object behind the
// handle and the file. CREATE_NEW needs the path to be free, OPEN_EXISTING needs the file to be
// there; the handle is passed on unchecked.
HANDLE OpenReadWrite(Win32Calls& calls, const std::wstring& path, DWORD disposition) {
  return calls.CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, ShareEverything, disposition,
                           FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsOpenFileTest, WritesReadsSeeksAndTellsItsSize) {
  ScratchFolder folder(L"open-file");
  Win32Calls& calls = Win32Calls::System();
  WindowsOpenFile file(OpenReadWrite(calls, folder.PathOf(L"data.bin"), CREATE_NEW), "data.bin",
                       calls, HandleAccess::Writable);
  file.Write("0123456789", 10);
  EXPECT_EQ(file.Position(), 10u);
  EXPECT_EQ(file.Size(), 10u);
  file.Seek(3);
  char got[8] = {};
  // Four bytes from position 3 are "3456" and leave the position at 7. Three bytes remain, so the
  // next read of eight returns 3 and the one after it 0, without an exception.
  EXPECT_EQ(file.Read(got, 4), 4u);
  EXPECT_EQ(std::string(got, 4), "3456");
  EXPECT_EQ(file.Position(), 7u);
  // At the end a read gives what is left, then nothing.
  EXPECT_EQ(file.Read(got, 8), 3u);
  EXPECT_EQ(file.Read(got, 8), 0u);
  file.Close();
  EXPECT_EQ(ReadWholeFile(folder.PathOf(L"data.bin")), "0123456789");
}

// One fault in the first write and what must come of it. A non-zero error_code makes the call fail
// and bytes goes unused; with zero, bytes says how much the shortened call writes.
struct WriteFaultCase {
  const char* name;
  friend void PrintTo(const WriteFaultCase& c, std::ostream* out) { *out << c.name; }
  DWORD error_code;  // 0: a short write of `bytes` bytes instead
  DWORD bytes;
  int expected_error;  // 0: the write completes
};

class WindowsOpenFileWriteFaultTest : public ::testing::TestWithParam<WriteFaultCase> {};

TEST_P(WindowsOpenFileWriteFaultTest, EndsWithTheDosErrorOrWritesEveryByte) {
  const WriteFaultCase& fault = GetParam();
  ScratchFolder folder(L"write-fault");
  FailingWin32Calls calls;
  WindowsOpenFile file(OpenReadWrite(calls, folder.PathOf(L"out.bin"), CREATE_NEW), "out.bin",
                       calls, HandleAccess::Writable);
  // The fault is armed only after the file is open, and hits the first WriteFile from here on.
  if (fault.error_code != 0) {
    calls.FailNth(Call::WriteFile, 1, fault.error_code);
  } else {
    calls.ShortenNthWrite(1, fault.bytes);
  }
  if (fault.expected_error == 0) {
    file.Write("abcdefgh", 8);
    // Closed before the check, which reads the file again by its path.
    file.Close();
    EXPECT_EQ(ReadWholeFile(folder.PathOf(L"out.bin")), "abcdefgh");
    return;
  }
  try {
    file.Write("abcdefgh", 8);
    FAIL() << "the write went through";
  } catch (const IoError& error) {
    EXPECT_EQ(static_cast<int>(error.error()), fault.expected_error);
    // The error carries the name given to the constructor, not the full path that was opened.
    EXPECT_EQ(error.path(), "out.bin");
  }
}

// A call that succeeds but writes 0 bytes must end in an error, because repeating it would make no
// progress. One that writes 3 of the 8 bytes must be followed by another for "defgh", so that the
// file holds all of "abcdefgh".
INSTANTIATE_TEST_SUITE_P(
    Faults, WindowsOpenFileWriteFaultTest,
    ::testing::Values(WriteFaultCase{"DiskFull", ERROR_DISK_FULL, 0, 101},
                      WriteFaultCase{"HandleDiskFull", ERROR_HANDLE_DISK_FULL, 0, 101},
                      WriteFaultCase{"WriteProtected", ERROR_WRITE_PROTECT, 0, 150},
                      WriteFaultCase{"NothingWritten", 0, 0, 101},
                      WriteFaultCase{"PartWrittenThenTheRest", 0, 3, 0}),
    zobrix::testing::NameOfParam());

TEST(WindowsOpenFileTest, AReadFailureIsADiskReadError) {
  ScratchFolder folder(L"read-fault");
  ASSERT_TRUE(folder.Write(L"in.bin", "content"));
  FailingWin32Calls calls;
  // The handle itself could write; ReadOnly is only what the file object is told about it.
  WindowsOpenFile file(OpenReadWrite(calls, folder.PathOf(L"in.bin"), OPEN_EXISTING), "in.bin",
                       calls, HandleAccess::ReadOnly);
  // The Windows error stands for a failing medium, and the caller must see it as a DOS read error
  // rather than as a short read or the end of the file.
  calls.FailNth(Call::ReadFile, 1, ERROR_CRC);
  char buffer[8];
  try {
    file.Read(buffer, sizeof buffer);
    FAIL() << "the read went through";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::DiskReadError);
  }
}

// The file ends where it stands, after reads and seeks alike; a refusal
// is a write error and leaves the file as it was.
TEST(WindowsOpenFileTest, TruncateEndsTheFileAtItsPosition) {
  ScratchFolder folder(L"truncate");
  FailingWin32Calls calls;
  WindowsOpenFile file(OpenReadWrite(calls, folder.PathOf(L"data.bin"), CREATE_NEW), "data.bin",
                       calls, HandleAccess::Writable);
  file.Write("0123456789", 10);
  file.Seek(6);
  file.Truncate();
  EXPECT_EQ(file.Size(), 6u);
  file.Seek(2);
  char got[2];
  EXPECT_EQ(file.Read(got, 2), 2u);
  // The read moved the position from 2 to 4, so this cut would leave four bytes. The count starts
  // anew here: the earlier successful Truncate does not use up the failure.
  calls.FailNth(Call::SetEnd, 1, ERROR_DISK_FULL);
  try {
    file.Truncate();
    ADD_FAILURE() << "the file was cut";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::DiskWriteError);
  }
  // The refused cut changed neither the size nor the position. The same call, repeated without a
  // seek, therefore cuts at 4 and leaves "0123".
  EXPECT_EQ(file.Size(), 6u);
  file.Truncate();
  file.Close();
  EXPECT_EQ(ReadWholeFile(folder.PathOf(L"data.bin")), "0123");
}

TEST(WindowsOpenFileTest, AFileOverFourGibibytesIsRefusedNotCut) {
  ScratchFolder folder(L"huge");
  Win32Calls& calls = Win32Calls::System();
  const HANDLE handle = OpenReadWrite(calls, folder.PathOf(L"huge.bin"), CREATE_NEW);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // 4 GiB + 1 byte, sparse: nothing of it is written.
  LONGLONG end = 0;
  // The size is 4294967297, whose low 32 bits are 1. A size merely cut to 32 bits would pass for a
  // file of one byte, which is why Size has to throw.
  ASSERT_TRUE(calls.SetFilePointerEx(handle, (LONGLONG{1} << 32) + 1, &end, FILE_BEGIN));
  ASSERT_TRUE(::SetEndOfFile(handle));
  // Back to the start, because setting the end moved the handle's position and the read below
  // expects the first bytes.
  ASSERT_TRUE(calls.SetFilePointerEx(handle, 0, nullptr, FILE_BEGIN));
  WindowsOpenFile file(handle, "huge.bin", calls, HandleAccess::Writable);
  try {
    file.Size();
    FAIL() << "a size over 32 bits was reported";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::DiskReadError);
  }
  // Its first bytes read as usual.
  char buffer[16];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), sizeof buffer);
  // No write reaches beyond the largest 32-bit position.
  file.Seek(0xFFFFFFF0u);
  try {
    // From 0xFFFFFFF0, 16 bytes would end at position 0x100000000, one more than 32 bits can hold.
    // The file is long enough for these bytes, so the refusal comes from the position and not from
    // the size.
    file.Write(buffer, sizeof buffer);
    FAIL() << "a write passed the largest position";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::DiskWriteError);
  }
}

TEST(WindowsOpenFileTest, AttributesOfTheOpenFileAreReadAndChanged) {
  ScratchFolder folder(L"attributes");
  ASSERT_TRUE(folder.Write(L"rom.gb", "image"));
  Win32Calls& calls = Win32Calls::System();
  WindowsOpenFile file(
      calls.CreateFileW(folder.PathOf(L"rom.gb").c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                        ShareEverything, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL),
      "rom.gb", calls, HandleAccess::ReadOnly);
  ASSERT_TRUE(file.ChangeAttributes(Attributes{attribute::ReadOnly | attribute::Archive, 0}));
  EXPECT_EQ(file.CurrentAttributes().byte & attribute::ReadOnly, attribute::ReadOnly);
  // Asked again by path, so that the change is seen on the file itself and not only in what the
  // open file reports.
  EXPECT_NE(zobrix::testing::AttributesOfPath(folder.PathOf(L"rom.gb")) & FILE_ATTRIBUTE_READONLY,
            0u);
  // The same handle must also take the flag away again while the file is read-only. This matters
  // for cleaning up too, as DeleteFile refuses a read-only file.
  ASSERT_TRUE(file.ChangeAttributes(Attributes{attribute::Archive, 0}));
  EXPECT_EQ(file.CurrentAttributes().byte & attribute::ReadOnly, 0);
}

}  // namespace
}  // namespace zobrix::windows
