// Keys from the terminal (raw mode while a key is awaited) or from a stream.
#pragma once

#include <termios.h>

#include <functional>

#include "platform/keys/key_decoder.h"
#include "platform/keys/key_source.h"

namespace zobrix::posix {

// Standard input that is not a terminal: bytes stand for themselves (or
// as the terminal's decoder takes them, for the terminal's own reads).
// Reads with ppoll(), waiting about 50 ms after a byte that may begin a
// sequence before it counts as complete. Once the input has ended (end of
// file or a read error) every wait gets Esc.
class StreamKeys : public KeySource {
 public:
  // before_each_wait runs before every wait for input, with the notice
  // signals (resize, stop, continue) held, so that it can act on a notice
  // (redraw the page, raw mode on again) and a notice that comes after it
  // ends the wait at once.
  explicit StreamKeys(int fd, std::function<void()> before_each_wait = {},
                      KeyDecoder decoder = KeyDecoder::ForStream());
  Key WaitForKey() override;
  bool FromTerminal() const override { return false; }

 private:
  void ReadMore();

  int fd_;
  KeyDecoder decoder_;
  std::function<void()> before_each_wait_;
};

// Raw mode for the lifetime of the object; the modes from before come back
// when it ends, also when the wait ends by an exception.
class RawTerminalMode {
 public:
  explicit RawTerminalMode(int fd);
  ~RawTerminalMode();
  RawTerminalMode(const RawTerminalMode&) = delete;
  RawTerminalMode& operator=(const RawTerminalMode&) = delete;

  // Raw mode on again after someone else (a stop) set other modes.
  void Reapply();

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// The terminal: raw mode (no echo, no line buffering, Ctrl+C still
// interrupts) only while it waits, restored after every wait; the erase
// character comes from the terminal's settings. After a stop and continue
// the page is drawn again (redraw_if_needed, which also follows a resize),
// raw mode goes on again if a key is awaited, and what was typed until
// then is dropped, so that no key typed blind reaches the program.
class TerminalKeyboard : public KeySource {
 public:
  explicit TerminalKeyboard(int fd, std::function<void()> redraw_if_needed = {});
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;
  Key WaitForKey() override;
  bool FromTerminal() const override { return true; }

 private:
  void FollowNotices();

  int fd_;
  std::function<void()> redraw_if_needed_;
  RawTerminalMode* raw_ = nullptr;  // while a wait is on
  int seen_continues_;
  StreamKeys reader_;
};

}  // namespace zobrix::posix
