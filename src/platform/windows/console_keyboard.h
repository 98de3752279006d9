// Keys from the console's input events, or from a pipe or file on
// standard input.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "platform/keys/key_decoder.h"
#include "platform/keys/key_source.h"

namespace zobrix::windows {

// The input mode of a key wait for the lifetime of the object: no line
// input, no echo, no virtual-terminal input (keys come as key events),
// window size events on, Ctrl+C still a control event; or the mode given.
// The mode from before comes back when it ends, also when the wait ends by
// an exception.
class ConsoleKeyWaitMode {
 public:
  explicit ConsoleKeyWaitMode(HANDLE input, std::optional<DWORD> mode = std::nullopt);
  ~ConsoleKeyWaitMode();
  ConsoleKeyWaitMode(const ConsoleKeyWaitMode&) = delete;
  ConsoleKeyWaitMode& operator=(const ConsoleKeyWaitMode&) = delete;

 private:
  HANDLE input_;
  DWORD saved_ = 0;
  bool active_ = false;
};

// The console: every key event through KeyFromConsoleEvent, a repeated
// event as that many keys. The page is drawn again on a window size event
// and whenever the display finds a new size while the wait goes on
// (redraw_if_needed). Once the input has ended (the console is gone) every
// wait gets Esc.
class ConsoleKeyboard : public KeySource {
 public:
  explicit ConsoleKeyboard(HANDLE input, std::function<void()> redraw_if_needed = {});
  Key WaitForKey() override;
  bool FromTerminal() const override { return true; }

 private:
  bool ReadEvent(INPUT_RECORD& record);

  HANDLE input_;
  std::function<void()> redraw_if_needed_;
  Key repeated_{};
  int repeats_left_ = 0;
  bool ended_ = false;
};

// Standard input that is a pipe or a file: bytes stand for themselves, as
// on Linux; a byte that may begin a sequence waits about 50 ms for the
// rest. Once the input has ended every wait gets Esc.
class WindowsStreamKeys : public KeySource {
 public:
  explicit WindowsStreamKeys(HANDLE input, std::function<void()> before_each_wait = {});
  Key WaitForKey() override;
  bool FromTerminal() const override { return false; }

 private:
  bool WaitForBytes();
  void ReadMore();

  HANDLE input_;
  bool is_pipe_;
  KeyDecoder decoder_;
  std::function<void()> before_each_wait_;
};

}  // namespace zobrix::windows
