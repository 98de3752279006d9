// Decoding of raw input bytes from a terminal or a stream into DOS keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys/dos_keys.h"

namespace zobrix {

// How long a reader waits for the rest of a sequence after a byte that may
// begin one; a lone Esc is the Esc key after this.
inline constexpr std::chrono::milliseconds EscTimeout{50};

// Fed with bytes as they come; hands out one key at a time. A sequence that
// is not yet complete waits for more bytes, until the reader tells it that
// no more bytes came in time: then a lone Esc is the Esc key and any other
// unfinished sequence one key that no command takes.
class KeyDecoder {
 public:
  // A terminal: its erase character (termios VERASE) is Backspace and the
  // other of 08h and 7Fh Ctrl+Backspace. An erase character other than 08h
  // counts as 7Fh, the usual one.
  static KeyDecoder ForTerminal(std::uint8_t erase_character);
  // A stream: bytes stand for themselves, 08h Backspace, 7Fh Ctrl+Backspace.
  static KeyDecoder ForStream();

  void Feed(std::string_view bytes);
  // No further byte came within the Esc timeout.
  void NoteInputPaused();
  // The input ended (end of file or a read error): the bytes held are
  // handed out, then every key is Esc.
  void NoteInputEnded();
  // The next whole key, or nothing while more bytes are needed.
  std::optional<Key> NextKey();
  bool HasPendingBytes() const { return !pending_.empty(); }

 private:
  explicit KeyDecoder(std::uint8_t backspace_byte) : backspace_byte_(backspace_byte) {}

  std::uint8_t
      backspace_byte_;  // the byte that is Backspace; the other of 08h/7Fh is Ctrl+Backspace
  std::string pending_;
  bool paused_ = false;
  bool ended_ = false;
};

}  // namespace zobrix
