// Reading keys from the console's input events or from standard input.
#include "platform/windows/console_keyboard.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/windows/console_ctrl_guard.h"
#include "platform/windows/console_keys.h"

namespace zobrix::windows {

namespace {

// How often a key wait looks whether the window has a new size: a console
// whose buffer is larger than its window sends no event for it.
constexpr DWORD SizeCheckMilliseconds = 200;
constexpr DWORD PipePollMilliseconds = 5;
constexpr DWORD ReadChunk = 256;

DWORD MakeKeyWaitMode(DWORD mode) {
  mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                              ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_MOUSE_INPUT);
  return mode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
}

}  // namespace

ConsoleKeyWaitMode::ConsoleKeyWaitMode(HANDLE input, std::optional<DWORD> mode) : input_(input) {
  if (::GetConsoleMode(input_, &saved_) == 0) return;
  NoteConsoleInputMode(input_, saved_);
  if (::SetConsoleMode(input_, mode.value_or(MakeKeyWaitMode(saved_))) != 0) {
    active_ = true;
  } else {
    NoteConsoleInputModeRestored();
  }
}

ConsoleKeyWaitMode::~ConsoleKeyWaitMode() {
  if (!active_) return;
  ::SetConsoleMode(input_, saved_);
  NoteConsoleInputModeRestored();
}

ConsoleKeyboard::ConsoleKeyboard(HANDLE input, std::function<void()> redraw_if_needed)
    : input_(input),
      redraw_if_needed_(std::move(redraw_if_needed)),
      ended_(input == nullptr || input == INVALID_HANDLE_VALUE) {}

Key ConsoleKeyboard::WaitForKey() {
  if (repeats_left_ > 0) {
    --repeats_left_;
    return repeated_;
  }
  const ConsoleKeyWaitMode mode(input_);
  INPUT_RECORD record{};
  while (ReadEvent(record)) {
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      if (redraw_if_needed_) redraw_if_needed_();
      continue;
    }
    if (record.EventType != KEY_EVENT) continue;
    const std::optional<Key> key = KeyFromConsoleEvent(record.Event.KeyEvent);
    if (!key) continue;
    const WORD repeats = record.Event.KeyEvent.wRepeatCount;
    repeated_ = *key;
    repeats_left_ = repeats > 1 ? repeats - 1 : 0;
    return *key;
  }
  return CharKey(keys::Escape);
}

bool ConsoleKeyboard::ReadEvent(INPUT_RECORD& record) {
  while (!ended_) {
    if (redraw_if_needed_) redraw_if_needed_();
    const DWORD waited = ::WaitForSingleObject(input_, SizeCheckMilliseconds);
    if (waited == WAIT_TIMEOUT) continue;
    DWORD count = 0;
    if (waited != WAIT_OBJECT_0 || ::ReadConsoleInputW(input_, &record, 1, &count) == 0) {
      ended_ = true;
      break;
    }
    if (count == 1) return true;
  }
  return false;
}

WindowsStreamKeys::WindowsStreamKeys(HANDLE input, std::function<void()> before_each_wait)
    : input_(input),
      is_pipe_(::GetFileType(input) == FILE_TYPE_PIPE),
      decoder_(KeyDecoder::ForStream()),
      before_each_wait_(std::move(before_each_wait)) {}

Key WindowsStreamKeys::WaitForKey() {
  while (true) {
    if (std::optional<Key> key = decoder_.NextKey()) return *key;
    if (before_each_wait_) before_each_wait_();
    if (decoder_.HasPendingBytes() && !WaitForBytes()) {
      decoder_.NoteInputPaused();
      continue;
    }
    ReadMore();
  }
}

// True once bytes are there to read (or the pipe has ended, which the
// read then finds), false when none came within the Esc timeout. A file
// always has its bytes at hand.
bool WindowsStreamKeys::WaitForBytes() {
  if (!is_pipe_) return true;
  const auto deadline = std::chrono::steady_clock::now() + EscTimeout;
  while (true) {
    DWORD available = 0;
    if (::PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) == 0) return true;
    if (available > 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::Sleep(PipePollMilliseconds);
  }
}

void WindowsStreamKeys::ReadMore() {
  char buffer[ReadChunk];
  DWORD count = 0;
  if (::ReadFile(input_, buffer, sizeof buffer, &count, nullptr) == 0 || count == 0) {
    // The end of a file, a pipe whose writer is gone, or a read error.
    decoder_.NoteInputEnded();
    return;
  }
  decoder_.Feed(std::string_view(buffer, count));
}

}  // namespace zobrix::windows
