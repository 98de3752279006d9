// Console key events as DOS keys, the same keys the terminal decoder gives.
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/case_names.h"

namespace zobrix::windows {
namespace {

// Turns table rows into console key events and checks which DOS key comes out. MakeRecord fills a
// KEY_EVENT_RECORD from a row, KeyFromConsoleEvent translates it, and one comparison covers all
// three suites. A press gives either a character key or an extended key that carries the scan
// code. A press that no command takes gives Unknown, which is still a key, while an empty result
// means that the event is no key and a reader goes on to the next event.
struct KeyEventCase {
  const char* name;
  // Zero stands for an event without a virtual key. The scan code then decides: 0x47 alone still
  // gives Home, while zero in all three of key, scan code and character gives Unknown.
  WORD virtual_key;
  // Extended results carry this value on, as with Up, where 0x48 becomes ExtendedKey(0x48). Keys
  // with a character ignore it: Ctrl+H with 0x23 and Backspace with 0x0E both give character 0x08.
  WORD scan_code;
  // One UTF-16 unit, zero when the key has no character. A character beyond 16 bits arrives as two
  // events: the high half 0xD83D gives nothing and the low half 0xDE00 gives Unknown, so the pair
  // counts as one key. Characters outside ASCII, such as U+00E9, give Unknown as well.
  wchar_t character;
  // The modifiers decide some cases. Left Ctrl with right Alt is AltGr, so its @ stays a
  // character, while left Alt with x gives Unknown. Ctrl or Shift with a cursor or editing key
  // changes nothing: Ctrl+Left is still 0x4B.
  DWORD control_keys;
  // False is the release of a key, which gives no key even when a character or scan code is
  // present; otherwise one keystroke would count twice.
  bool key_down;
  // Empty for releases, for modifier and lock keys pressed alone, and for the high half of a pair.
  std::optional<Key> expected;
};

constexpr DWORD NoModifiers = 0;
// Windows sets this flag for the separate cursor block and the numpad's Enter. It must not change
// the result: Up gives 0x48 with or without it, and both Enter keys give 0x0D.
constexpr DWORD Enhanced = ENHANCED_KEY;
// An extended key with code zero, which differs from the scan code of every key in the extended
// suite.
constexpr Key Unknown = ExtendedKey(0x00);

KEY_EVENT_RECORD MakeRecord(const KeyEventCase& c) {
  KEY_EVENT_RECORD record{};
  record.bKeyDown = c.key_down ? TRUE : FALSE;
  // A held key can arrive as one event with a higher count; the cases here cover single presses
  // only.
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = c.virtual_key;
  record.wVirtualScanCode = c.scan_code;
  // The character is a union, and this is the member that the wide console calls fill.
  record.uChar.UnicodeChar = c.character;
  record.dwControlKeyState = c.control_keys;
  return record;
}

class KeyFromConsoleEventTest : public ::testing::TestWithParam<KeyEventCase> {};

TEST_P(KeyFromConsoleEventTest, GivesTheDosKey) {
  // Two empty optionals compare equal, so the cases without a key need no check of their own.
  EXPECT_EQ(KeyFromConsoleEvent(MakeRecord(GetParam())), GetParam().expected);
}

// Characters and the keys with characters of their own.
INSTANTIATE_TEST_SUITE_P(
    Characters, KeyFromConsoleEventTest,
    ::testing::Values(
        KeyEventCase{"LetterA", 'A', 0x1E, L'a', NoModifiers, true, CharKey('a')},
        KeyEventCase{"ShiftedLetter", 'T', 0x14, L'T', SHIFT_PRESSED, true, CharKey('T')},
        KeyEventCase{"Digit", '7', 0x08, L'7', NoModifiers, true, CharKey('7')},
        KeyEventCase{"Blank", VK_SPACE, 0x39, L' ', NoModifiers, true, CharKey(' ')},
        KeyEventCase{"Tilde", VK_OEM_3, 0x29, L'~', SHIFT_PRESSED, true, CharKey('~')},
        KeyEventCase{"NumpadDigit", VK_NUMPAD8, 0x48, L'8', NUMLOCK_ON, true, CharKey('8')},
        KeyEventCase{"AltGrCharacter", 'Q', 0x10, L'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED, true,
                     CharKey('@')},
        KeyEventCase{"CtrlLetter", 'A', 0x1E, L'\x01', LEFT_CTRL_PRESSED, true, CharKey(0x01)},
        KeyEventCase{"CtrlH", 'H', 0x23, L'\b', LEFT_CTRL_PRESSED, true, CharKey(0x08)},
        KeyEventCase{"Tab", VK_TAB, 0x0F, L'\t', NoModifiers, true, CharKey(0x09)},
        KeyEventCase{"Enter", VK_RETURN, 0x1C, L'\r', NoModifiers, true, CharKey(0x0D)},
        KeyEventCase{"NumpadEnter", VK_RETURN, 0x1C, L'\r', Enhanced, true, CharKey(0x0D)},
        KeyEventCase{"Backspace", VK_BACK, 0x0E, L'\b', NoModifiers, true, CharKey(0x08)},
        KeyEventCase{"CtrlBackspace", VK_BACK, 0x0E, L'\x7F', LEFT_CTRL_PRESSED, true,
                     CharKey(0x7F)},
        KeyEventCase{"RightCtrlBackspace", VK_BACK, 0x0E, L'\x7F', RIGHT_CTRL_PRESSED, true,
                     CharKey(0x7F)},
        KeyEventCase{"EscWithCharacter", VK_ESCAPE, 0x01, L'\x1B', NoModifiers, true,
                     CharKey(0x1B)},
        KeyEventCase{"EscWithoutCharacter", VK_ESCAPE, 0x01, L'\0', NoModifiers, true,
                     CharKey(0x1B)}),
    testing::NameOfParam());

// Cursor, editing and function keys: a zero, then the scan code.
INSTANTIATE_TEST_SUITE_P(
    ExtendedKeys, KeyFromConsoleEventTest,
    ::testing::Values(
        KeyEventCase{"Up", VK_UP, 0x48, L'\0', Enhanced, true, ExtendedKey(0x48)},
        KeyEventCase{"Left", VK_LEFT, 0x4B, L'\0', Enhanced, true, ExtendedKey(0x4B)},
        KeyEventCase{"Right", VK_RIGHT, 0x4D, L'\0', Enhanced, true, ExtendedKey(0x4D)},
        KeyEventCase{"Down", VK_DOWN, 0x50, L'\0', Enhanced, true, ExtendedKey(0x50)},
        KeyEventCase{"Home", VK_HOME, 0x47, L'\0', Enhanced, true, ExtendedKey(0x47)},
        KeyEventCase{"End", VK_END, 0x4F, L'\0', Enhanced, true, ExtendedKey(0x4F)},
        KeyEventCase{"PageUp", VK_PRIOR, 0x49, L'\0', Enhanced, true, ExtendedKey(0x49)},
        KeyEventCase{"PageDown", VK_NEXT, 0x51, L'\0', Enhanced, true, ExtendedKey(0x51)},
        KeyEventCase{"Insert", VK_INSERT, 0x52, L'\0', Enhanced, true, ExtendedKey(0x52)},
        KeyEventCase{"Delete", VK_DELETE, 0x53, L'\0', Enhanced, true, ExtendedKey(0x53)},
        KeyEventCase{"NumpadUpWithoutNumLock", VK_UP, 0x48, L'\0', NoModifiers, true,
                     ExtendedKey(0x48)},
        KeyEventCase{"CtrlLeft", VK_LEFT, 0x4B, L'\0', Enhanced | LEFT_CTRL_PRESSED, true,
                     ExtendedKey(0x4B)},
        KeyEventCase{"ShiftDelete", VK_DELETE, 0x53, L'\0', Enhanced | SHIFT_PRESSED, true,
                     ExtendedKey(0x53)},
        KeyEventCase{"F1", VK_F1, 0x3B, L'\0', NoModifiers, true, ExtendedKey(0x3B)},
        KeyEventCase{"F2", VK_F2, 0x3C, L'\0', NoModifiers, true, ExtendedKey(0x3C)},
        KeyEventCase{"F5", VK_F5, 0x3F, L'\0', NoModifiers, true, ExtendedKey(0x3F)},
        KeyEventCase{"F9", VK_F9, 0x43, L'\0', NoModifiers, true, ExtendedKey(0x43)},
        KeyEventCase{"F10", VK_F10, 0x44, L'\0', NoModifiers, true, ExtendedKey(0x44)},
        KeyEventCase{"ScanCodeOnlyHome", 0, 0x47, L'\0', NoModifiers, true, ExtendedKey(0x47)},
        KeyEventCase{"ScanCodeOnlyF3", 0, 0x3D, L'\0', NoModifiers, true, ExtendedKey(0x3D)}),
    testing::NameOfParam());

// Keys that no command takes, and events that are no key.
INSTANTIATE_TEST_SUITE_P(
    OtherEvents, KeyFromConsoleEventTest,
    ::testing::Values(
        KeyEventCase{"F11", VK_F11, 0x57, L'\0', NoModifiers, true, Unknown},
        KeyEventCase{"F12", VK_F12, 0x58, L'\0', NoModifiers, true, Unknown},
        KeyEventCase{"ApplicationsKey", VK_APPS, 0x5D, L'\0', Enhanced, true, Unknown},
        KeyEventCase{"LatinE", VK_OEM_7, 0x28, L'\u00E9', NoModifiers, true, Unknown},
        KeyEventCase{"Japanese", VK_PACKET, 0, L'\u65E5', NoModifiers, true, Unknown},
        KeyEventCase{"CharacterWithoutVirtualKey", 0, 0, L'\u00E9', NoModifiers, true, Unknown},
        KeyEventCase{"SequenceTheConsoleDoesNotKnow", 0, 0, L'\0', NoModifiers, true, Unknown},
        KeyEventCase{"LowHalfOfAPair", VK_PACKET, 0, L'\xDE00', NoModifiers, true, Unknown},
        KeyEventCase{"HighHalfOfAPair", VK_PACKET, 0, L'\xD83D', NoModifiers, true, std::nullopt},
        KeyEventCase{"AltLetter", 'X', 0x2D, L'x', LEFT_ALT_PRESSED, true, Unknown},
        KeyEventCase{"CtrlDigitWithoutCharacter", '2', 0x03, L'\0', LEFT_CTRL_PRESSED, true,
                     Unknown},
        KeyEventCase{"LetterGoingUp", 'A', 0x1E, L'a', NoModifiers, false, std::nullopt},
        KeyEventCase{"EscGoingUp", VK_ESCAPE, 0x01, L'\x1B', NoModifiers, false, std::nullopt},
        KeyEventCase{"UpGoingUp", VK_UP, 0x48, L'\0', Enhanced, false, std::nullopt},
        KeyEventCase{"Shift", VK_SHIFT, 0x2A, L'\0', SHIFT_PRESSED, true, std::nullopt},
        KeyEventCase{"Control", VK_CONTROL, 0x1D, L'\0', LEFT_CTRL_PRESSED, true, std::nullopt},
        KeyEventCase{"Alt", VK_MENU, 0x38, L'\0', LEFT_ALT_PRESSED, true, std::nullopt},
        KeyEventCase{"CapsLock", VK_CAPITAL, 0x3A, L'\0', CAPSLOCK_ON, true, std::nullopt},
        KeyEventCase{"NumLock", VK_NUMLOCK, 0x45, L'\0', NUMLOCK_ON, true, std::nullopt},
        KeyEventCase{"WindowsKey", VK_LWIN, 0x5B, L'\0', Enhanced, true, std::nullopt}),
    testing::NameOfParam());

}  // namespace
}  // namespace zobrix::windows
