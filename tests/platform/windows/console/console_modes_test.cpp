// The console's modes and code pages: set for the renderer, put back after.
#include "platform/windows/console_modes.h"

#include <gtest/gtest.h>

namespace zobrix::windows {
namespace {

// The handles of the console the test program runs in.
class ConsoleHandles {
 public:
  // CONIN$ and CONOUT$ name the console itself, so these handles reach it even when the standard
  // streams are redirected.
  ConsoleHandles() : input_(Open(L"CONIN$")), output_(Open(L"CONOUT$")) {}
  ~ConsoleHandles() {
    if (input_ != INVALID_HANDLE_VALUE) ::CloseHandle(input_);
    if (output_ != INVALID_HANDLE_VALUE) ::CloseHandle(output_);
  }
  ConsoleHandles(const ConsoleHandles&) = delete;
  ConsoleHandles& operator=(const ConsoleHandles&) = delete;
  HANDLE input() const { return input_; }
  HANDLE output() const { return output_; }

 private:
  // A failed open gives INVALID_HANDLE_VALUE, not null; the destructor and SetUp both compare with
  // that value.
  static HANDLE Open(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  }
  HANDLE input_;
  HANDLE output_;
};

// A failed query leaves the mode at 0, which fails the comparisons that use it, since those expect
// certain bits to be set.
DWORD ModeOf(HANDLE handle) {
  DWORD mode = 0;
  ::GetConsoleMode(handle, &mode);
  return mode;
}

class ConsoleModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a bad
    // handle.
    ASSERT_NE(console_.output(), INVALID_HANDLE_VALUE)
        << "no console: the test program must start on a terminal";
    ASSERT_NE(console_.input(), INVALID_HANDLE_VALUE)
        << "no console: the test program must start on a terminal";
    // A known state to come back to, unlike the one the guard sets.
    ASSERT_TRUE(::SetConsoleMode(console_.output(), ENABLE_PROCESSED_OUTPUT));
    ASSERT_TRUE(::SetConsoleMode(console_.input(),
                                 ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    // The two code pages differ from each other and from UTF-8, so a guard that swapped input and
    // output, or put nothing back, would be noticed.
    ASSERT_TRUE(::SetConsoleOutputCP(437));
    ASSERT_TRUE(::SetConsoleCP(850));
  }
  ConsoleHandles console_;
};

TEST_F(ConsoleModesTest, SetsVirtualTerminalOutputAndUtf8WhileItLives) {
  ConsoleModes modes(console_.input(), console_.output());
  const DWORD output_mode = ModeOf(console_.output());
  EXPECT_NE(output_mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
  EXPECT_NE(output_mode & ENABLE_PROCESSED_OUTPUT, 0u);
  // While this flag is clear, a line feed also returns the cursor to the first column.
  EXPECT_EQ(output_mode & DISABLE_NEWLINE_AUTO_RETURN, 0u);
  EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  EXPECT_EQ(::GetConsoleCP(), static_cast<UINT>(CP_UTF8));
}

TEST_F(ConsoleModesTest, PutsModesAndCodePagesBackWhenItEnds) {
  {
    // The inner block ends the guard's life before the checks, so they see what its destructor
    // left.
    ConsoleModes modes(console_.input(), console_.output());
    // A key wait changes the input mode; the end puts it back too.
    ::SetConsoleMode(console_.input(), ENABLE_PROCESSED_INPUT);
  }
  EXPECT_EQ(ModeOf(console_.output()), static_cast<DWORD>(ENABLE_PROCESSED_OUTPUT));
  EXPECT_EQ(ModeOf(console_.input()),
            static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  EXPECT_EQ(::GetConsoleOutputCP(), 437u);
  EXPECT_EQ(::GetConsoleCP(), 850u);
}

TEST_F(ConsoleModesTest, RestoreBeforeTheEndRestoresOnce) {
  ConsoleModes modes(console_.input(), console_.output());
  modes.Restore();
  EXPECT_EQ(::GetConsoleOutputCP(), 437u);
  // What changes after the restore (the run is ending) stays as it is.
  ASSERT_TRUE(::SetConsoleOutputCP(CP_UTF8));
  // The saved state is used up by the first call: were it applied again, the output code page
  // would go from UTF-8 back to 437.
  modes.Restore();
  EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
}

TEST(ConsoleModesPipeTest, PipesAreLeftAlone) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  // The code page belongs to the console and not to a handle, so a guard given only pipes could
  // still change it; the value from before is compared during and after the guard's life.
  const UINT output_code_page = ::GetConsoleOutputCP();
  {
    ConsoleModes modes(read_end, write_end);
    DWORD mode = 0;
    EXPECT_EQ(::GetConsoleMode(write_end, &mode), 0) << "a pipe took a console mode";
    EXPECT_EQ(::GetConsoleOutputCP(), output_code_page);
  }
  EXPECT_EQ(::GetConsoleOutputCP(), output_code_page);
  ::CloseHandle(read_end);
  ::CloseHandle(write_end);
}

}  // namespace
}  // namespace zobrix::windows
