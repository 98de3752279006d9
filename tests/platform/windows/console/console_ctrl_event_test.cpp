// Ctrl+C and Ctrl+Break sent to zobrix.exe while its title editor waits for
// a key: the run ends with the exit code of a console program stopped by
// Ctrl+C, its work file removed and the image untouched.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/wide_text.h"

namespace zobrix::windows {
namespace {

// Starts zobrix.exe on the test's own console with a silent pipe as its keyboard, waits for its
// work file to appear, raises the control event and checks how the run ended. One scratch folder
// serves the child as current directory and as LOCALAPPDATA, so its files can be found and
// removed. The event reaches the test program too, so a handler has to be in place before it is
// raised. Where Wine won't send Ctrl+Break, the test expects the child to keep waiting and ends it
// itself.
constexpr DWORD ControlCExit = 0xC000013A;

// Wine's ntdll.dll exports wine_get_version and that of Windows does not, so looking up the name
// tells them apart.
bool RunsUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring ScratchFolderPath() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  // The temporary path already ends with a backslash. The process id separates test programs
  // running at once; two cases in one process share the name, so the first must remove its folder
  // before the second can create it.
  return std::wstring(base, length) + L"zobrix-break-" + std::to_wstring(::GetCurrentProcessId());
}

std::string ReadWholeFile(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  // A file that can't be opened and an empty file give the same result, so callers who care must
  // check for empty.
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string bytes;
  char buffer[8192];
  DWORD count = 0;
  // At the end of the file ReadFile succeeds with a count of 0, so the count ends the loop there.
  while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    bytes.append(buffer, count);
  }
  ::CloseHandle(file);
  return bytes;
}

// The names in a folder that match a pattern.
std::vector<std::wstring> NamesIn(const std::wstring& folder, const wchar_t* pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.emplace_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

// Only the subfolder "zobrix" is entered, because RemoveDirectoryW needs an empty folder and the
// child's work files lie there. Attributes are reset before each delete, as DeleteFileW refuses
// read-only files.
void RemoveFolder(const std::wstring& folder) {
  for (const std::wstring& name : NamesIn(folder, L"*")) {
    // The pattern * also matches these two entries, which stand for the folder itself and its
    // parent.
    if (name == L"." || name == L"..") continue;
    if (name == L"zobrix") {
      RemoveFolder(folder + L"\\zobrix");
      continue;
    }
    ::SetFileAttributesW((folder + L"\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW((folder + L"\\" + name).c_str());
  }
  ::RemoveDirectoryW(folder.c_str());
}

// The environment of this process with LOCALAPPDATA set to the folder.
std::wstring EnvironmentWith(const std::wstring& local_app_data) {
  std::wstring block;
  const LPWCH strings = ::GetEnvironmentStringsW();
  // The block is a run of null-terminated strings closed by an empty one, so each step skips the
  // text and its null.
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
    // Windows ignores case in variable names. The 13 characters include the equals sign, so a
    // longer name with the same beginning is kept.
    if (_wcsnicmp(entry, L"LOCALAPPDATA=", 13) == 0) continue;
    block += entry;
    block.push_back(L'\0');
  }
  ::FreeEnvironmentStringsW(strings);
  block += L"LOCALAPPDATA=" + local_app_data;
  block.push_back(L'\0');
  // The second null is the empty string that ends the whole block.
  block.push_back(L'\0');
  return block;
}

// The test program itself stays: the event goes to every process on the
// console.
BOOL WINAPI IgnoreTheEvent(DWORD event) {
  // TRUE marks the event as handled; on FALSE the default handler would run and end the test
  // program.
  return event == CTRL_BREAK_EVENT || event == CTRL_C_EVENT ? TRUE : FALSE;
}

struct ControlEventCase {
  const char* name;
  DWORD event;
};

class ConsoleCtrlEventTest : public ::testing::TestWithParam<ControlEventCase> {};

TEST_P(ConsoleCtrlEventTest, KeyWaitEndsWithTheControlCExitCodeAndNoWorkFileLeft) {
  // Wine sends Ctrl+C, but refuses to send Ctrl+Break: there the run goes
  // on.
  const bool delivered = GetParam().event == CTRL_C_EVENT || !RunsUnderWine();
  const std::wstring folder = ScratchFolderPath();
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  const std::string image =
      ReadWholeFile(WideFromUtf8(std::string(ZOBRIX_TEST_DATA_DIR) + "/roms/PlantBoy.gb"));
  // Without this check, two failed reads would compare equal at the end and pass.
  ASSERT_FALSE(image.empty());
  const std::wstring game = folder + L"\\game.gb";
  ASSERT_TRUE(
      ::CopyFileW(WideFromUtf8(std::string(ZOBRIX_TEST_DATA_DIR) + "/roms/PlantBoy.gb").c_str(),
                  game.c_str(), FALSE));

  // Keys from a pipe that stays open: the editor waits.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE keys_read = nullptr;
  HANDLE keys_write = nullptr;
  // Both ends start out inheritable. The write end is taken back so that the child holds only the
  // end it reads from.
  ASSERT_TRUE(::CreatePipe(&keys_read, &keys_write, &inherited, 0));
  ::SetHandleInformation(keys_write, HANDLE_FLAG_INHERIT, 0);
  const HANDLE null_output =
      ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = keys_read;
  startup.hStdOutput = null_output;
  startup.hStdError = null_output;
  // CreateProcessW may write into the command line, so it is built in a string of its own rather
  // than passed as a literal.
  std::wstring command_line = L"\"" + WideFromUtf8(ZOBRIX_EXE) + L"\" e game.gb";
  std::wstring environment = EnvironmentWith(folder);
  PROCESS_INFORMATION process{};
  // Handles must be inherited for the three standard ones to reach the child, and the flag is
  // needed because the environment is in wide characters. No new console is asked for, so the
  // child shares this one and its events.
  ASSERT_TRUE(::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT, environment.data(), folder.c_str(),
                               &startup, &process));
  ::CloseHandle(keys_read);
  ::CloseHandle(null_output);

  // The work file exists once the editor is about to wait.
  const std::wstring work_drive = folder + L"\\zobrix";
  bool waiting = false;
  // At most 300 looks, 50 ms apart, allow about 15 seconds for a slow start.
  for (int i = 0; i < 300 && !waiting; ++i) {
    waiting = !NamesIn(work_drive, L"*.$$$").empty();
    if (!waiting) ::Sleep(50);
  }
  EXPECT_TRUE(waiting) << "no work file appeared";
  ::Sleep(200);
  ::SetConsoleCtrlHandler(IgnoreTheEvent, TRUE);
  // Group 0 means every process on this console, the child and the test program alike.
  EXPECT_EQ(::GenerateConsoleCtrlEvent(GetParam().event, 0) != 0, delivered);
  // A delivered event gets 30 seconds to take effect. Where none is expected, two seconds are
  // enough to see that the run goes on.
  const DWORD waited = ::WaitForSingleObject(process.hProcess, delivered ? 30000 : 2000);
  // A child that is still running is stopped here, as it would keep the scratch folder in use.
  if (waited != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 1);
  ::SetConsoleCtrlHandler(IgnoreTheEvent, FALSE);
  if (!delivered) {
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_TIMEOUT)) << "Wine now hands on Ctrl+Break";
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    ::CloseHandle(keys_write);
    RemoveFolder(folder);
    return;
  }
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the run went on after the event";
  DWORD exit_code = 0;
  ::GetExitCodeProcess(process.hProcess, &exit_code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  ::CloseHandle(keys_write);

  EXPECT_EQ(exit_code, ControlCExit);
  EXPECT_TRUE(NamesIn(work_drive, L"*.$$$").empty()) << "the work file was left";
  EXPECT_TRUE(NamesIn(folder, L".zobrix-*").empty()) << "a temporary file was left";
  EXPECT_EQ(ReadWholeFile(game), image);
  RemoveFolder(folder);
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleCtrlEventTest,
                         ::testing::Values(ControlEventCase{"CtrlC", CTRL_C_EVENT},
                                           ControlEventCase{"CtrlBreak", CTRL_BREAK_EVENT}),
                         [](const ::testing::TestParamInfo<ControlEventCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace zobrix::windows
