// The table of console virtual keys and the DOS keys they give.
#include "platform/windows/console_keys.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zobrix::windows {

namespace {

// A key with a DOS scan code of its own: its virtual key code, the scan
// code the console reports for it and the scan code DOS gives it.
struct ExtendedConsoleKey {
  WORD virtual_key;
  WORD console_scan_code;
  std::uint8_t dos_scan_code;
};

constexpr std::array<ExtendedConsoleKey, 20> ExtendedConsoleKeys = {{
    {VK_UP, 0x48, scan::Up},         {VK_DOWN, 0x50, scan::Down},
    {VK_LEFT, 0x4B, scan::Left},     {VK_RIGHT, 0x4D, scan::Right},
    {VK_HOME, 0x47, scan::Home},     {VK_END, 0x4F, scan::End},
    {VK_PRIOR, 0x49, scan::PageUp},  {VK_NEXT, 0x51, scan::PageDown},
    {VK_INSERT, 0x52, scan::Insert}, {VK_DELETE, 0x53, scan::Delete},
    {VK_F1, 0x3B, scan::F1},         {VK_F2, 0x3C, scan::F1 + 1},
    {VK_F3, 0x3D, scan::F1 + 2},     {VK_F4, 0x3E, scan::F1 + 3},
    {VK_F5, 0x3F, scan::F1 + 4},     {VK_F6, 0x40, scan::F1 + 5},
    {VK_F7, 0x41, scan::F1 + 6},     {VK_F8, 0x42, scan::F1 + 7},
    {VK_F9, 0x43, scan::F1 + 8},     {VK_F10, 0x44, scan::F10},
}};

// Keys that only change what other keys mean.
constexpr std::array<WORD, 14> ModifierKeys = {
    VK_SHIFT, VK_LSHIFT, VK_RSHIFT,  VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_MENU,
    VK_LMENU, VK_RMENU,  VK_CAPITAL, VK_NUMLOCK, VK_SCROLL,   VK_LWIN,     VK_RWIN};

constexpr DWORD CtrlPressed = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD AltPressed = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr Key UnknownKey = ExtendedKey(scan::Unknown);

std::optional<std::uint8_t> FindExtendedKey(const KEY_EVENT_RECORD& event) {
  for (const ExtendedConsoleKey& entry : ExtendedConsoleKeys) {
    if (event.wVirtualKeyCode == entry.virtual_key) return entry.dos_scan_code;
    if (event.wVirtualKeyCode == 0 && event.uChar.UnicodeChar == 0 &&
        event.wVirtualScanCode == entry.console_scan_code) {
      return entry.dos_scan_code;
    }
  }
  return std::nullopt;
}

// Alt with a character, as on a terminal (Esc and the character): no
// command takes it. AltGr (Ctrl and Alt together) types characters.
bool IsAltCharacter(DWORD control_keys) {
  return (control_keys & AltPressed) != 0 && (control_keys & CtrlPressed) == 0;
}

std::optional<Key> CharacterKey(wchar_t character, DWORD control_keys) {
  const auto unit = static_cast<char16_t>(character);
  if (unit >= 0xD800 && unit <= 0xDBFF) return std::nullopt;  // the low half follows
  if (unit == 0 || unit >= 0x80 || IsAltCharacter(control_keys)) return UnknownKey;
  if (unit == '\r' || unit == '\n') return CharKey(keys::Enter);
  if (unit == 0x7F) return CharKey(keys::CtrlBackspace);
  return CharKey(static_cast<std::uint8_t>(unit));
}

}  // namespace

bool IsModifierKey(WORD virtual_key) {
  return std::find(ModifierKeys.begin(), ModifierKeys.end(), virtual_key) != ModifierKeys.end();
}

std::optional<Key> KeyFromConsoleEvent(const KEY_EVENT_RECORD& event) {
  if (!event.bKeyDown) return std::nullopt;
  if (IsModifierKey(event.wVirtualKeyCode)) return std::nullopt;
  switch (event.wVirtualKeyCode) {
    case VK_ESCAPE:
      return CharKey(keys::Escape);
    case VK_RETURN:
      return CharKey(keys::Enter);
    case VK_BACK:
      return CharKey((event.dwControlKeyState & CtrlPressed) != 0 ? keys::CtrlBackspace
                                                                  : keys::Backspace);
    default:
      break;
  }
  if (const std::optional<std::uint8_t> scan_code = FindExtendedKey(event)) {
    return ExtendedKey(*scan_code);
  }
  return CharacterKey(event.uChar.UnicodeChar, event.dwControlKeyState);
}

}  // namespace zobrix::windows
