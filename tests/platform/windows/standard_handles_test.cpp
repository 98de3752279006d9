// A standard handle that is missing or closed when the run starts gets the
// null device in its place, so that no file the program opens takes it and
// a missing input is input that has ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/host_machine.h"

namespace zobrix::windows {
namespace {

// The null device and a console are both character devices, but only a console has a console mode,
// so a failing GetConsoleMode tells them apart. Another character device, such as a serial port,
// would pass as well; the tests put none there.
bool IsNullDevice(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode) == 0;
}

// The order matters to SavedStandardHandles, which keeps each handle at the index of its name
// here.
constexpr std::array<DWORD, 3> StandardHandles = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                                                  STD_ERROR_HANDLE};

// The test program's own standard handles, back at the end.
class SavedStandardHandles {
 public:
  SavedStandardHandles() {
    for (std::size_t i = 0; i < StandardHandles.size(); ++i) {
      // Null and invalid values are kept as they come, so that a handle missing before the test is
      // missing again after it.
      saved_[i] = ::GetStdHandle(StandardHandles[i]);
    }
  }
  ~SavedStandardHandles() {
    for (std::size_t i = 0; i < StandardHandles.size(); ++i) {
      ::SetStdHandle(StandardHandles[i], saved_[i]);
    }
  }
  // A copy would put the handles back a second time, at the end of its own life.
  SavedStandardHandles(const SavedStandardHandles&) = delete;
  SavedStandardHandles& operator=(const SavedStandardHandles&) = delete;

 private:
  std::array<HANDLE, 3> saved_{};
};

// A handle of a file of its own, which a test may close.
HANDLE OpenScratchFile(const std::wstring& path) {
  // Share mode 0 keeps the file from being opened again while this handle lives, so files open
  // together need different names. Closing the handle deletes the file.
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// The process id keeps test programs running side by side off each other's files. GetTempPathW
// ends the directory with a backslash, so the name follows directly.
std::wstring ScratchPath(const wchar_t* name) {
  wchar_t directory[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH + 1, directory);
  return std::wstring(directory) + L"zobrix-" + std::to_wstring(::GetCurrentProcessId()) + name;
}

// The ways a handle can be absent. The first two show in the value itself; a closed handle still
// looks like a good one and is found out only by using it.
enum class Absence { NoHandle, InvalidHandle, ClosedHandle };

struct MissingHandleCase {
  const char* name;
  DWORD which;
  Absence absence;
};

class StandardHandlesTest : public ::testing::TestWithParam<MissingHandleCase> {};

TEST_P(StandardHandlesTest, NullDeviceTakesTheMissingHandlesPlace) {
  const MissingHandleCase& given = GetParam();
  // Declared before the first assertion, because a failed ASSERT returns early and the destructor
  // must still put the handles back.
  const SavedStandardHandles saved;
  // The others are files, which must stay as they are.
  const HANDLE other = OpenScratchFile(ScratchPath(L"-other.tmp"));
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  for (const DWORD which : StandardHandles) ::SetStdHandle(which, other);
  // Null stays for Absence::NoHandle; the two conditions below replace it for the other cases.
  HANDLE missing = nullptr;
  if (given.absence == Absence::InvalidHandle) missing = INVALID_HANDLE_VALUE;
  if (given.absence == Absence::ClosedHandle) {
    missing = OpenScratchFile(ScratchPath(L"-closed.tmp"));
    ASSERT_NE(missing, INVALID_HANDLE_VALUE);
    ::CloseHandle(missing);
  }
  ::SetStdHandle(given.which, missing);

  // Must run after all three handles are set, since it judges them as they are at the time of the
  // call.
  OpenClosedStandardDescriptors();

  const HANDLE replaced = ::GetStdHandle(given.which);
  EXPECT_TRUE(IsNullDevice(replaced));
  for (const DWORD which : StandardHandles) {
    if (which != given.which) {
      EXPECT_EQ(::GetStdHandle(which), other);
    }
  }
  // A file opened now never takes the standard handle's place.
  const HANDLE opened = OpenScratchFile(ScratchPath(L"-opened.tmp"));
  ASSERT_NE(opened, INVALID_HANDLE_VALUE);
  // Windows may give the value of a closed handle to the next one opened. If the closed value were
  // still in place, this file could become the standard handle.
  EXPECT_NE(::GetStdHandle(given.which), opened);
  if (given.which == STD_INPUT_HANDLE) {
    char byte = 0;
    // Starts at 1, so that the 0 expected below must come from ReadFile.
    DWORD count = 1;
    EXPECT_TRUE(::ReadFile(replaced, &byte, 1, &count, nullptr));
    EXPECT_EQ(count, 0u) << "a missing input is input that has ended";
  } else {
    DWORD count = 0;
    // Output to the null device succeeds and is dropped, so a program without an output handle
    // sees no write error.
    EXPECT_TRUE(::WriteFile(replaced, "gone", 4, &count, nullptr));
  }
  ::CloseHandle(opened);
  ::CloseHandle(replaced);
  ::CloseHandle(other);
}

INSTANTIATE_TEST_SUITE_P(
    Handles, StandardHandlesTest,
    ::testing::Values(MissingHandleCase{"NoInput", STD_INPUT_HANDLE, Absence::NoHandle},
                      MissingHandleCase{"ClosedInput", STD_INPUT_HANDLE, Absence::ClosedHandle},
                      MissingHandleCase{"InvalidOutput", STD_OUTPUT_HANDLE, Absence::InvalidHandle},
                      MissingHandleCase{"ClosedOutput", STD_OUTPUT_HANDLE, Absence::ClosedHandle},
                      MissingHandleCase{"NoError", STD_ERROR_HANDLE, Absence::NoHandle}),
    [](const ::testing::TestParamInfo<MissingHandleCase>& info) { return info.param.name; });

TEST(StandardHandlesTest, HandlesThatAreThereStayAsTheyAre) {
  const SavedStandardHandles saved;
  const HANDLE file = OpenScratchFile(ScratchPath(L"-present.tmp"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  for (const DWORD which : StandardHandles) ::SetStdHandle(which, file);
  // All three names share one good handle here, and none of them may be replaced.
  OpenClosedStandardDescriptors();
  for (const DWORD which : StandardHandles) EXPECT_EQ(::GetStdHandle(which), file);
  ::CloseHandle(file);
}

}  // namespace
}  // namespace zobrix::windows
