// The wide command line as UTF-8 arguments: splitting rules, names beyond
// ASCII, and a real program started with such a command line.
#include "platform/windows/program_arguments.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/case_names.h"

namespace zobrix::windows {
namespace {

// Checks SplitCommandLine against a table of wide command lines, and ProgramArguments against the
// command line this test program was started with. The last test goes through a real process:
// RunEcho starts a second program from this program's folder, passes it names beyond ASCII and
// collects its output from a pipe. That output holds each argument's bytes in hexadecimal on a
// line of its own, so the comparison does not depend on a code page.
struct SplitCase {
  const char* name;
  std::wstring command_line;
  std::vector<std::string> arguments;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheArgumentsInUtf8) {
  EXPECT_EQ(SplitCommandLine(GetParam().command_line), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"Empty", L"", {}}, SplitCase{"ProgramAlone", L"zobrix.exe", {"zobrix.exe"}},
        SplitCase{"Blanks", L"zobrix  i\tgame.gb", {"zobrix", "i", "game.gb"}},
        SplitCase{"QuotedPathWithE",
                  L"zobrix i \"C:\\my roms\\caf\u00E9.gb\"",
                  {"zobrix", "i", "C:\\my roms\\caf\xC3\xA9.gb"}},
        SplitCase{"Japanese",
                  L"zobrix l \u65E5\u672C\u8A9E",
                  {"zobrix", "l", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}},
        SplitCase{"BeyondTheBasicPlane", L"zobrix \U0001F600", {"zobrix", "\xF0\x9F\x98\x80"}},
        SplitCase{"EvenBackslashesBeforeAQuote", L"zobrix \"a\\\\\" b", {"zobrix", "a\\", "b"}},
        SplitCase{"OddBackslashesBeforeAQuote", L"zobrix a\\\"b", {"zobrix", "a\"b"}},
        SplitCase{"BackslashesElsewhere", L"zobrix C:\\roms\\", {"zobrix", "C:\\roms\\"}},
        SplitCase{"EmptyQuotedArgument", L"zobrix \"\" x", {"zobrix", "", "x"}}),
    testing::NameOfParam());

TEST(ProgramArgumentsTest, FirstArgumentIsThisProgram) {
  const std::vector<std::string> arguments = ProgramArguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_NE(arguments.front().find("zobrix_windows_tests"), std::string::npos);
}

// Closes a handle when it goes.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() {
    // Null and INVALID_HANDLE_VALUE both stand for nothing to close.
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }
  // For calls that fill in a handle. A handle already held is not closed first, so use this on an
  // empty owner or to clear one by hand.
  HANDLE* out() { return &handle_; }

 private:
  HANDLE handle_;
};

std::wstring EchoProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
  path.resize(length);
  return path.substr(0, path.rfind(L'\\') + 1) + L"zobrix_echo_arguments.exe";
}

// Runs the echo program with the given arguments after its name and gives
// back what it wrote; exit_code receives its exit code.
std::string RunEcho(const std::wstring& arguments, DWORD& exit_code) {
  // TRUE makes both pipe ends inheritable. The child needs the write end, while the read end loses
  // the flag again right after the pipe is made.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle read_end;
  OwnedHandle write_end;
  if (!::CreatePipe(read_end.out(), write_end.out(), &inherited, 0)) return "no pipe";
  ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end.get();
  startup.hStdError = write_end.get();
  startup.hStdInput = nullptr;
  PROCESS_INFORMATION process{};
  // The quotes keep a path with blanks in one piece. The string is not const because
  // CreateProcessW may write into its command line buffer.
  std::wstring command_line = L"\"" + EchoProgramPath() + L"\" " + arguments;
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return "not started";
  }
  OwnedHandle process_handle(process.hProcess);
  OwnedHandle thread_handle(process.hThread);
  ::CloseHandle(*write_end.out());
  *write_end.out() = nullptr;
  std::string output;
  char buffer[256];
  DWORD count = 0;
  // The read ends only when no write handle is left, so this process closes its own copy first;
  // otherwise the loop would wait for ever. Reading comes before waiting for the process, because
  // a child that fills the pipe could not finish until someone reads.
  while (::ReadFile(read_end.get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
    output.append(buffer, count);
  }
  ::WaitForSingleObject(process_handle.get(), INFINITE);
  ::GetExitCodeProcess(process_handle.get(), &exit_code);
  return output;
}

TEST(ProgramArgumentsTest, ProgramStartedWithNamesBeyondAsciiGetsThemInUtf8) {
  // RunEcho leaves this untouched when the pipe or the process cannot be made, so 99 makes the
  // check for 0 fail in those cases.
  DWORD exit_code = 99;
  const std::string output =
      RunEcho(L"caf\u00E9.gb \"\u65E5\u672C\u8A9E \u30B2\u30FC\u30E0.gb\" i", exit_code);
  EXPECT_EQ(exit_code, 0u);
  // c a f e-acute . g b; the Japanese words with a blank between them; i.
  EXPECT_EQ(output,
            "636166C3A92E6762\n"
            "E697A5E69CACE8AA9E20E382B2E383BCE383A02E6762\n"
            "69\n");
}

}  // namespace
}  // namespace zobrix::windows
