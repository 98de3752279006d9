// Keys from the console's input events: one key per event and repeat, the
// input mode of a wait, and the redraw on a window size event.
#include "platform/windows/console_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace zobrix::windows {
namespace {

// Writes made-up input records into the real console's queue and checks which keys the keyboard
// reads from them. KeyEvent and SizeEvent build the records, and Type queues them before the wait
// begins, so a wait finds its input ready. The callback given to the keyboard runs during a wait,
// which lets the tests look at the input mode or count redraws from inside it.
INPUT_RECORD KeyEvent(WORD virtual_key, wchar_t character, bool down = true, WORD repeats = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = repeats;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  return record;
}

INPUT_RECORD SizeEvent() {
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  record.Event.WindowBufferSizeEvent.dwSize = COORD{80, 25};
  return record;
}

class ConsoleKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(input_, INVALID_HANDLE_VALUE)
        << "no console: the test program must start on a terminal";
    ::FlushConsoleInputBuffer(input_);
    // Line input and echo start switched on, so a wait has something to turn off and to put back.
    ASSERT_TRUE(
        ::SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  }
  void TearDown() override {
    if (input_ != INVALID_HANDLE_VALUE) ::CloseHandle(input_);
  }
  // A failed assertion here leaves only this helper, not the test that called it.
  void Type(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }
  DWORD InputMode() {
    DWORD mode = 0;
    ::GetConsoleMode(input_, &mode);
    return mode;
  }
  HANDLE input_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleKeyboardTest, EachKeyEventIsOneKeyAndARepeatIsThatManyKeys) {
  // The release of A and Shift alone give no key, and the repeat count of 3 gives three, so eight
  // records become the eight keys expected below.
  Type({KeyEvent('A', L'a'), KeyEvent('A', L'a', false), KeyEvent(VK_SHIFT, 0),
        KeyEvent(VK_LEFT, 0), KeyEvent(VK_ESCAPE, 0x1B), KeyEvent('X', L'x', true, 3),
        KeyEvent(VK_BACK, 0x08), KeyEvent(VK_RETURN, L'\r')});
  ConsoleKeyboard keys(input_);
  const std::vector<Key> expected = {
      CharKey('a'), ExtendedKey(scan::Left),  CharKey(keys::Escape), CharKey('x'), CharKey('x'),
      CharKey('x'), CharKey(keys::Backspace), CharKey(keys::Enter)};
  for (const Key& key : expected) EXPECT_EQ(keys.WaitForKey(), key);
}

TEST_F(ConsoleKeyboardTest, WaitTakesKeysOneByOneWithoutEchoAndPutsTheModeBack) {
  const DWORD before = InputMode();
  DWORD during = 0;
  Type({KeyEvent('Q', L'q')});
  // The mode is read in the callback because it is changed only while the wait lasts.
  ConsoleKeyboard keys(input_, [&] { during = InputMode(); });
  EXPECT_EQ(keys.WaitForKey(), CharKey('q'));
  EXPECT_EQ(during & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT), 0u);
  EXPECT_NE(during & ENABLE_PROCESSED_INPUT, 0u) << "Ctrl+C must stay a control event";
  EXPECT_NE(during & ENABLE_WINDOW_INPUT, 0u) << "size events must arrive";
  // The mode from before has to return, or a program that reads the console later would find line
  // editing and echo gone.
  EXPECT_EQ(InputMode(), before);
}

TEST_F(ConsoleKeyboardTest, WindowSizeEventDrawsThePageAgainBeforeTheNextKey) {
  // The size event is queued ahead of the key, so the keyboard has to deal with it and go on
  // waiting instead of returning it as a key.
  Type({SizeEvent(), KeyEvent('Z', L'z')});
  int redraws = 0;
  ConsoleKeyboard keys(input_, [&] { ++redraws; });
  EXPECT_EQ(keys.WaitForKey(), CharKey('z'));
  // Once before the wait, once for the event, once before the next read.
  EXPECT_GE(redraws, 2);
}

}  // namespace
}  // namespace zobrix::windows
