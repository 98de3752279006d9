// The wait of a window that stays, on the test's own console: it ends at
// the first key that goes down, takes nothing after it, and puts the input
// mode back.
#include "platform/windows/staying_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace zobrix::windows {
namespace {

INPUT_RECORD KeyEvent(WORD virtual_key, wchar_t character, bool down = true) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  return record;
}

INPUT_RECORD FocusEvent() {
  INPUT_RECORD record{};
  record.EventType = FOCUS_EVENT;
  record.Event.FocusEvent.bSetFocus = TRUE;
  return record;
}

TEST(StayingWindowWaitTest, EndsAtTheFirstKeyDownThatIsNoModifier) {
  const HANDLE input =
      ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE) << "no console: the test program must start on a terminal";
  ::FlushConsoleInputBuffer(input);
  constexpr DWORD Mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  ASSERT_TRUE(::SetConsoleMode(input, Mode));
  // A key let go of (typed before), a focus change, Shift, Ctrl and Alt
  // alone (Alt+Tab on the way to another window), then the key; one more
  // after it.
  const std::vector<INPUT_RECORD> typed = {KeyEvent(VK_RETURN, L'\r', false),
                                           FocusEvent(),
                                           KeyEvent(VK_SHIFT, 0),
                                           KeyEvent(VK_CONTROL, 0),
                                           KeyEvent(VK_MENU, 0),
                                           KeyEvent(VK_CAPITAL, 0),
                                           KeyEvent('K', L'k'),
                                           KeyEvent('L', L'l')};
  DWORD written = 0;
  ASSERT_TRUE(
      ::WriteConsoleInputW(input, typed.data(), static_cast<DWORD>(typed.size()), &written));
  ASSERT_EQ(written, typed.size());

  WaitForKeyDown(input);

  // What is left: L and nothing of the test's before it. The terminal may
  // add events of its own; only the test's keys count.
  DWORD left = 0;
  ASSERT_TRUE(::GetNumberOfConsoleInputEvents(input, &left));
  std::vector<INPUT_RECORD> rest(left);
  DWORD read = 0;
  if (left > 0) {
    ASSERT_TRUE(::ReadConsoleInputW(input, rest.data(), left, &read));
  }
  std::vector<WORD> keys_down;
  for (DWORD i = 0; i < read; ++i) {
    const KEY_EVENT_RECORD& key = rest[i].Event.KeyEvent;
    if (rest[i].EventType == KEY_EVENT && key.bKeyDown &&
        (key.wVirtualKeyCode == 'K' || key.wVirtualKeyCode == 'L')) {
      keys_down.push_back(key.wVirtualKeyCode);
    }
  }
  EXPECT_EQ(keys_down, std::vector<WORD>{'L'});
  DWORD mode = 0;
  ::GetConsoleMode(input, &mode);
  EXPECT_EQ(mode, Mode);
  ::CloseHandle(input);
}

}  // namespace
}  // namespace zobrix::windows
