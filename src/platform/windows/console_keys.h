// DOS keys from the console's key events.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/keys/dos_keys.h"

namespace zobrix::windows {

// The DOS key of one key event, or nothing for an event that is no key of
// its own: a key going up, a modifier or lock key alone, the first half of
// a character beyond the Basic Multilingual Plane. Cursor, editing and
// function keys are known by their virtual key codes (by their scan codes
// where a console gives no virtual key code), whatever modifiers are held.
// Esc, Enter and Backspace by their virtual key codes too, Ctrl+Backspace
// as 7Fh; printable ASCII and control characters as themselves; a character
// beyond ASCII, a character typed with Alt, and any other key as the key
// that no command takes. An event repeated (wRepeatCount) stands for that
// many keys.
std::optional<Key> KeyFromConsoleEvent(const KEY_EVENT_RECORD& event);

// A key that only changes what other keys mean: Shift, Ctrl, Alt, Windows,
// the lock keys.
bool IsModifierKey(WORD virtual_key);

}  // namespace zobrix::windows
