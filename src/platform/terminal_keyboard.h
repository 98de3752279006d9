// Keys from the terminal (raw mode while a key is awaited) or from a stream.
#pragma once

#include <termios.h>

#include <functional>

#include "platform/key_decoder.h"
#include "platform/key_source.h"

namespace zobrix {

// Reads bytes from a descriptor with poll(), waiting about 50 ms after a
// byte that may begin a sequence before it counts as complete. Once the
// input has ended (end of file or a read error) every wait gets Esc.
class KeyReader {
 public:
  // on_interrupted_wait runs when a signal (a terminal resize) interrupts
  // the wait, so that the display can redraw meanwhile.
  KeyReader(int fd, KeyDecoder decoder, std::function<void()> on_interrupted_wait);
  Key WaitForKey();

 private:
  void ReadMore();
  void EndInput();

  int fd_;
  KeyDecoder decoder_;
  std::function<void()> on_interrupted_wait_;
  bool ended_ = false;
};

// The terminal: raw mode (no echo, no line buffering, Ctrl+C still
// interrupts) only while it waits, restored after every wait; the erase
// character comes from the terminal's settings.
class TerminalKeyboard : public KeySource {
 public:
  explicit TerminalKeyboard(int fd, std::function<void()> on_interrupted_wait = {});
  Key WaitForKey() override;

 private:
  int fd_;
  KeyReader reader_;
};

// Standard input that is not a terminal: bytes stand for themselves.
class StreamKeys : public KeySource {
 public:
  explicit StreamKeys(int fd, std::function<void()> on_interrupted_wait = {});
  Key WaitForKey() override { return reader_.WaitForKey(); }

 private:
  KeyReader reader_;
};

// Raw mode for the lifetime of the object; the modes from before come back
// when it ends, also when the wait ends by an exception.
class RawTerminalMode {
 public:
  explicit RawTerminalMode(int fd);
  ~RawTerminalMode();
  RawTerminalMode(const RawTerminalMode&) = delete;
  RawTerminalMode& operator=(const RawTerminalMode&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace zobrix
