// System error codes as DOS errors: the table, the system's wording, and
// errors of real calls.
#include "platform/windows/win32_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/case_names.h"

namespace zobrix::windows {
namespace {

// Checks how Windows error codes become DOS errors, how they are worded and how they are thrown as
// IoError. A table feeds DosErrorForWin32 with a code and the operation that met it, since the
// same code can mean different DOS errors. The last tests provoke failures in real files and pass
// the code the system reports through the same function. They work in a TemporaryFolder, whose
// destructor can only clear up once the handles on its files are closed.
struct ErrorCase {
  const char* name;
  DWORD error_code;
  Operation operation;
  DosError expected;
};

class DosErrorForWin32Test : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DosErrorForWin32Test, MapsAsDosDid) {
  EXPECT_EQ(DosErrorForWin32(GetParam().error_code, GetParam().operation), GetParam().expected);
}

// The operation decides where the code alone does not. Code 23 is a read error on Read and a write
// error on Write; 1117 counts as a read error on Open but as a write error on Rename. Code 87
// shows the fallback: a read error on Read, a write error on Write and access denied on Delete.
// Others keep their meaning, such as 112, a write error on Create as on Write.
INSTANTIATE_TEST_SUITE_P(
    Errors, DosErrorForWin32Test,
    ::testing::Values(
        ErrorCase{"FileNotFound", 2, Operation::Open, DosError::FileNotFound},
        ErrorCase{"FileNotFoundOnDelete", 2, Operation::Delete, DosError::FileNotFound},
        ErrorCase{"PathNotFound", 3, Operation::Open, DosError::PathNotFound},
        ErrorCase{"InvalidName", 123, Operation::Create, DosError::PathNotFound},
        ErrorCase{"NameTooLong", 206, Operation::Open, DosError::PathNotFound},
        ErrorCase{"DirectoryNameInvalid", 267, Operation::Open, DosError::PathNotFound},
        ErrorCase{"AccessDenied", 5, Operation::Create, DosError::AccessDenied},
        ErrorCase{"AccessDeniedOnWrite", 5, Operation::Write, DosError::AccessDenied},
        ErrorCase{"SharingViolation", 32, Operation::Open, DosError::AccessDenied},
        ErrorCase{"LockViolationOnRead", 33, Operation::Read, DosError::AccessDenied},
        ErrorCase{"FileExists", 80, Operation::Create, DosError::AccessDenied},
        ErrorCase{"AlreadyExists", 183, Operation::Rename, DosError::AccessDenied},
        ErrorCase{"TooManyOpenFilesOnOpen", 4, Operation::Open, DosError::TooManyOpenFiles},
        ErrorCase{"TooManyOpenFilesOnRead", 4, Operation::Read, DosError::TooManyOpenFiles},
        ErrorCase{"WriteProtect", 19, Operation::Write, DosError::DiskWriteProtected},
        ErrorCase{"WriteProtectOnCreate", 19, Operation::Create, DosError::DiskWriteProtected},
        ErrorCase{"HandleDiskFull", 39, Operation::Write, DosError::DiskWriteError},
        ErrorCase{"DiskFull", 112, Operation::Write, DosError::DiskWriteError},
        ErrorCase{"DiskFullOnCreate", 112, Operation::Create, DosError::DiskWriteError},
        ErrorCase{"FileTooLarge", 223, Operation::Write, DosError::DiskWriteError},
        ErrorCase{"QuotaExceeded", 1295, Operation::Write, DosError::DiskWriteError},
        ErrorCase{"ReadFault", 30, Operation::Read, DosError::DiskReadError},
        ErrorCase{"WriteFault", 29, Operation::Write, DosError::DiskWriteError},
        ErrorCase{"CrcOnRead", 23, Operation::Read, DosError::DiskReadError},
        ErrorCase{"CrcOnWrite", 23, Operation::Write, DosError::DiskWriteError},
        ErrorCase{"DeviceErrorOnOpen", 1117, Operation::Open, DosError::DiskReadError},
        ErrorCase{"DeviceErrorOnRename", 1117, Operation::Rename, DosError::DiskWriteError},
        ErrorCase{"NotReadyOnRead", 21, Operation::Read, DosError::DiskReadError},
        ErrorCase{"InvalidHandleOnRead", 6, Operation::Read, DosError::FileNotOpen},
        ErrorCase{"InvalidHandleOnWrite", 6, Operation::Write, DosError::FileNotOpen},
        ErrorCase{"UnknownOnRead", 87, Operation::Read, DosError::DiskReadError},
        ErrorCase{"UnknownOnWrite", 87, Operation::Write, DosError::DiskWriteError},
        ErrorCase{"UnknownOnDelete", 87, Operation::Delete, DosError::AccessDenied},
        ErrorCase{"OutOfMemoryOnOpen", 8, Operation::Open, DosError::AccessDenied}),
    testing::NameOfParam());

TEST(Win32ErrorsTest, DescribesAnErrorInTheSystemsWordsOnOneLine) {
  const std::string text = DescribeWin32Error(ERROR_FILE_NOT_FOUND);
  // This must stop the test, because back() below may not be called on an empty string.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // The system's own messages usually end in a period and a line break, so both have to be cut off
  // for the text to fit inside a longer line.
  EXPECT_NE(text.back(), '.');
  // The numbered form is the fallback for codes without a text, and this code has one.
  EXPECT_NE(text, "error 2");
}

TEST(Win32ErrorsTest, AnErrorTheSystemCannotWordIsNamedByItsNumber) {
  // The number is written in decimal: 2000BEEFh is 536870912 + 48879 = 536919791. Windows keeps
  // codes with bit 29 set for applications, so the system has no text for it.
  EXPECT_EQ(DescribeWin32Error(0x2000BEEF), "error 536919791");
}

TEST(Win32ErrorsTest, ThrowsIoErrorWithTheDosErrorPathAndReason) {
  try {
    ThrowWin32Error(ERROR_PATH_NOT_FOUND, Operation::Open, "C:\\NO\\GAME.GB");
    // Reached only when the call returns; an exception of another type would pass the handler and
    // fail the test by itself.
    FAIL() << "no exception";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::PathNotFound);
    EXPECT_EQ(error.path(), "C:\\NO\\GAME.GB");
    EXPECT_EQ(error.host_reason(), DescribeWin32Error(ERROR_PATH_NOT_FOUND));
  }
}

// A directory of its own below the temporary directory, removed with what
// it holds at the end.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    wchar_t base[MAX_PATH + 1];
    // The length leaves out the terminating zero, and the path ends in a backslash, so the
    // folder's name can follow directly.
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    // The process number keeps test programs running side by side apart. Within one process the
    // name is the same each time, so one folder must be gone before the next is made.
    path_ =
        std::wstring(base, length) + L"zobrix-errors-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(path_.c_str(), nullptr);
  }
  // The order matters: DeleteFileW refuses a read-only file, so the attributes are reset first,
  // and RemoveDirectoryW takes only an empty folder, so it comes last. Names that were never
  // created just make their calls fail, which is ignored.
  ~TemporaryFolder() {
    for (const std::wstring& file : files_) {
      ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(file.c_str());
    }
    ::RemoveDirectoryW(path_.c_str());
  }
  // Only composes the path and notes it for removal; the caller creates the file, or leaves it
  // missing on purpose. A file made in the folder without this call would stay and keep the folder
  // from being removed.
  std::wstring File(const std::wstring& name) {
    files_.push_back(path_ + L"\\" + name);
    return files_.back();
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  std::vector<std::wstring> files_;
};

// Opens a file and gives back the error of the open (0 when it opened).
DWORD OpenError(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  const HANDLE handle =
      ::CreateFileW(path.c_str(), access, share, nullptr, disposition, attributes, nullptr);
  // The error is read at once, since a later system call may overwrite it.
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError();
  ::CloseHandle(handle);
  // The handle is closed by now, so the tests also use this function with CREATE_NEW to leave a
  // new, empty file behind.
  return 0;
}

TEST(Win32ErrorsTest, RealFailuresOfTheSystemMapToTheirDosErrors) {
  TemporaryFolder folder;
  const std::wstring missing = folder.File(L"missing.gb");
  EXPECT_EQ(DosErrorForWin32(OpenError(missing, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
                             Operation::Open),
            DosError::FileNotFound);
  // Here the folder is missing, not just the file, and the system tells the two apart: code 3
  // instead of 2.
  const std::wstring in_missing_folder = folder.path() + L"\\no\\game.gb";
  EXPECT_EQ(
      DosErrorForWin32(OpenError(in_missing_folder, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
                       Operation::Open),
      DosError::PathNotFound);
  const std::wstring read_only = folder.File(L"read-only.gb");
  // The read-only attribute does not bind the handle that creates the file, so this open succeeds;
  // it is the next open for writing that is denied.
  ASSERT_EQ(OpenError(read_only, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY), 0u);
  EXPECT_EQ(
      DosErrorForWin32(OpenError(read_only, GENERIC_WRITE, 0, OPEN_EXISTING), Operation::Create),
      DosError::AccessDenied);
}

TEST(Win32ErrorsTest, WritingThroughAHandleOpenedForReadingIsAccessDenied) {
  TemporaryFolder folder;
  const std::wstring path = folder.File(L"game.gb");
  ASSERT_EQ(OpenError(path, GENERIC_WRITE, 0, CREATE_NEW), 0u);
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  const BOOL wrote = ::WriteFile(handle, "x", 1, &written, nullptr);
  // Saved before CloseHandle, which may change the last error. The value means something only if
  // the write failed, which is asserted below.
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  // Checked after the handle is closed, so that leaving the test here still lets the folder delete
  // its file.
  ASSERT_FALSE(wrote);
  EXPECT_EQ(DosErrorForWin32(error, Operation::Write), DosError::AccessDenied);
}

TEST(Win32ErrorsTest, FileHeldWithoutSharingIsAccessDenied) {
  TemporaryFolder folder;
  const std::wstring path = folder.File(L"held.gb");
  // A share mode of 0 refuses every further open for reading or writing while this handle lives,
  // even from the same process.
  const HANDLE held = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const DWORD error = OpenError(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ::CloseHandle(held);
  // The raw code is checked too, because several codes map to AccessDenied and another failure
  // could pass for the sharing violation. The cast matches the signed constant to DWORD.
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(DosErrorForWin32(error, Operation::Open), DosError::AccessDenied);
}

}  // namespace
}  // namespace zobrix::windows
