// Where the work folder lies (from the environment, with its fall-backs)
// and its creation, with the error of a folder that cannot be made.
#include "platform/windows/work_directory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/dos/dos_errors.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/work_files.h"
#include "support/case_names.h"
#include "work_files_scratch.h"

namespace zobrix::windows {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;

// Sets or removes an environment variable for its lifetime.
class ScopedVariable {
 public:
  // The old value is read before the new one is set. A null value removes the variable.
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t old[32768];
    const DWORD length = ::GetEnvironmentVariableW(name, old, 32768);
    // A length of 0 leaves old_ empty, and the destructor then removes the variable instead of
    // restoring a text.
    if (length > 0 && length < 32768) old_ = std::wstring(old, length);
    ::SetEnvironmentVariableW(name, value);
  }
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

struct LocationCase {
  const char* name;
  const wchar_t* local_app_data;  // nullptr: unset
  const wchar_t* user_profile;
  // The expected result in UTF-8, although the variables are set as wide text.
  std::string directory;
};

class WorkDirectoryLocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(WorkDirectoryLocationTest, ComesFromTheEnvironment) {
  // Both variables are replaced, so the machine's own environment cannot decide the result. They
  // must be named objects: a temporary would restore the old value before the folder is asked for.
  const ScopedVariable local(L"LOCALAPPDATA", GetParam().local_app_data);
  const ScopedVariable profile(L"USERPROFILE", GetParam().user_profile);
  EXPECT_EQ(WindowsWorkDirectory(), GetParam().directory);
}

// What the fall-back gives: the user profile with AppData\Local\zobrix added.
const std::string BobsFolder = "C:\\Users\\bob\\AppData\\Local\\zobrix";

INSTANTIATE_TEST_SUITE_P(
    Environments, WorkDirectoryLocationTest,
    ::testing::Values(
        LocationCase{"LocalAppData", L"C:\\Users\\ann\\AppData\\Local", L"C:\\Users\\bob",
                     "C:\\Users\\ann\\AppData\\Local\\zobrix"},
        LocationCase{"TrailingBackslash", L"D:\\data\\", L"C:\\Users\\bob", "D:\\data\\zobrix"},
        LocationCase{"DriveRoot", L"E:\\", L"C:\\Users\\bob", "E:\\zobrix"},
        LocationCase{"NetworkShare", L"\\\\server\\share\\local", L"C:\\Users\\bob",
                     "\\\\server\\share\\local\\zobrix"},
        LocationCase{"BeyondAscii", L"C:\\Users\\Jos\u00E9\\\u65E5\u672C", L"C:\\Users\\bob",
                     "C:\\Users\\Jos\xC3\xA9\\\xE6\x97\xA5\xE6\x9C\xAC\\zobrix"},
        LocationCase{"Unset", nullptr, L"C:\\Users\\bob", BobsFolder},
        LocationCase{"Empty", L"", L"C:\\Users\\bob", BobsFolder},
        LocationCase{"Relative", L"AppData\\Local", L"C:\\Users\\bob", BobsFolder},
        LocationCase{"RootOfTheCurrentDrive", L"\\AppData\\Local", L"C:\\Users\\bob", BobsFolder},
        LocationCase{"RelativeToADrive", L"C:AppData", L"C:\\Users\\bob\\", BobsFolder}),
    zobrix::testing::NameOfParam());

// The folder depends on the machine here, so only its form is checked: an absolute path ending in
// the program's folder.
TEST(WorkDirectoryLocationTest, WithoutAnyAbsoluteVariableIsTheSystemsLocalFolder) {
  const ScopedVariable local(L"LOCALAPPDATA", L"relative");
  const ScopedVariable profile(L"USERPROFILE", nullptr);
  const std::string directory = WindowsWorkDirectory();
  EXPECT_TRUE(IsAbsoluteWindowsPath(WideFromUtf8(directory))) << directory;
  // Seven characters are the backslash and the six letters of the name.
  EXPECT_EQ(directory.substr(directory.size() - 7), "\\zobrix") << directory;
}

TEST(WorkDirectoryCreationTest, MakesTheFolderAndItsMissingParents) {
  ScratchFolder scratch;
  // None of the three levels exists yet in the fresh scratch folder.
  const std::string work = scratch.File("a\\b\\zobrix");
  MakeWindowsWorkDirectory(work);
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(work).c_str());
  // Must come before the directory check: INVALID_FILE_ATTRIBUTES has all bits set and would pass
  // it.
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // There already: nothing to do.
  MakeWindowsWorkDirectory(work + "\\");
}

// A plain file stands where the work folder or one of its parents should be. With the file local
// and the directory local\a\zobrix, the path is blocked two levels above its end.
struct UnusableCase {
  const char* name;
  std::string file;       // a file in the scratch folder
  std::string directory;  // the work folder below the scratch folder
  DosError error;
};

class UnusableWorkDirectoryTest : public ::testing::TestWithParam<UnusableCase> {};

// Made through the run's work files, as a run makes it before its lock.
TEST_P(UnusableWorkDirectoryTest, EndsTheRunNamingTheFolder) {
  const UnusableCase& c = GetParam();
  ScratchFolder scratch;
  WriteFile(scratch.File(c.file), "not a folder");
  // Stands outside the try block, so the error is expected from HoldLock and not from
  // construction.
  WindowsWorkFiles work_files(scratch.File(c.directory));
  try {
    work_files.HoldLock();
    // Records the failure without leaving the test, so the checks on the disk below still run.
    ADD_FAILURE() << "the lock was taken";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), c.error);
    // The error names the whole folder that was asked for, even when a parent is what blocks it.
    EXPECT_EQ(error.path(), scratch.File(c.directory));
    EXPECT_FALSE(error.host_reason().empty());
  }
  EXPECT_EQ(testing::ReadFile(scratch.File(c.file)), "not a folder");
  // The file must be the only entry, so the failed attempt may leave neither a folder nor a lock
  // beside it.
  EXPECT_EQ(testing::ListFolder(scratch.path()), std::vector<std::string>{c.file});
}

// The error is the same however far above the work folder the file stands.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableWorkDirectoryTest,
    ::testing::Values(UnusableCase{"AFileInItsPlace", "zobrix", "zobrix", DosError::PathNotFound},
                      UnusableCase{"AFileInPlaceOfAParent", "local", "local\\zobrix",
                                   DosError::PathNotFound},
                      UnusableCase{"AFileInPlaceOfAGrandparent", "local", "local\\a\\zobrix",
                                   DosError::PathNotFound}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zobrix::windows
