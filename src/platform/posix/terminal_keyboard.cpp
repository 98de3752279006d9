// Reading keys from the terminal or from standard input.
#include "platform/posix/terminal_keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/posix/signal_guard.h"

namespace zobrix::posix {

namespace {

constexpr std::size_t ReadChunk = 256;

int SetModes(int fd, const termios& modes) {
  int result;
  do {
    result = tcsetattr(fd, TCSANOW, &modes);
  } while (result != 0 && errno == EINTR);
  return result;
}

termios MakeRawModes(termios modes) {
  // ISIG stays on, so that Ctrl+C interrupts; output processing stays as
  // it is, so that the page draws the same way in and out of a wait.
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

std::uint8_t EraseCharacterOf(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return 0x7F;
  return static_cast<std::uint8_t>(modes.c_cc[VERASE]);
}

}  // namespace

StreamKeys::StreamKeys(int fd, std::function<void()> before_each_wait, KeyDecoder decoder)
    : fd_(fd), decoder_(std::move(decoder)), before_each_wait_(std::move(before_each_wait)) {}

Key StreamKeys::WaitForKey() {
  while (true) {
    if (std::optional<Key> key = decoder_.NextKey()) return *key;
    ReadMore();
  }
}

void StreamKeys::ReadMore() {
  sigset_t notices;
  sigemptyset(&notices);
  AddNoticeSignals(notices);
  sigset_t outside;
  sigprocmask(SIG_BLOCK, &notices, &outside);
  if (before_each_wait_) before_each_wait_();
  pollfd watched{fd_, POLLIN, 0};
  const timespec timeout{0, static_cast<long>(std::chrono::nanoseconds(EscTimeout).count())};
  // The notices come through only inside the wait, so none is missed.
  const int ready = ppoll(&watched, 1, decoder_.HasPendingBytes() ? &timeout : nullptr, &outside);
  const int wait_errno = errno;
  sigprocmask(SIG_SETMASK, &outside, nullptr);
  if (ready < 0) {
    // A signal: the next round acts on its notice.
    if (wait_errno != EINTR) decoder_.NoteInputEnded();
    return;
  }
  if (ready == 0) {
    decoder_.NoteInputPaused();
    return;
  }
  char buffer[ReadChunk];
  const ssize_t count = read(fd_, buffer, sizeof buffer);
  if (count > 0) {
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    decoder_.NoteInputEnded();
  }
}

RawTerminalMode::RawTerminalMode(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0) return;
  NoteTerminalRawMode(fd_, saved_);
  if (SetModes(fd_, MakeRawModes(saved_)) == 0) {
    active_ = true;
  } else {
    NoteTerminalModesRestored();
  }
}

void RawTerminalMode::Reapply() {
  if (active_) SetModes(fd_, MakeRawModes(saved_));
}

RawTerminalMode::~RawTerminalMode() {
  if (!active_) return;
  SetModes(fd_, saved_);
  NoteTerminalModesRestored();
}

TerminalKeyboard::TerminalKeyboard(int fd, std::function<void()> redraw_if_needed)
    : fd_(fd),
      redraw_if_needed_(std::move(redraw_if_needed)),
      seen_continues_(TerminalContinueCount()),
      reader_(
          fd, [this] { FollowNotices(); }, KeyDecoder::ForTerminal(EraseCharacterOf(fd))) {}

Key TerminalKeyboard::WaitForKey() {
  RawTerminalMode raw(fd_);
  raw_ = &raw;
  struct Unset {
    RawTerminalMode*& raw;
    ~Unset() { raw = nullptr; }
  } unset{raw_};
  return reader_.WaitForKey();
}

void TerminalKeyboard::FollowNotices() {
  const int continues = TerminalContinueCount();
  if (continues != seen_continues_) {
    seen_continues_ = continues;
    // The stop gave the terminal its own modes back.
    if (raw_ != nullptr) raw_->Reapply();
    // Keys typed until now were typed blind, without the page; what comes
    // after the flush is typed while the page is drawn again at once.
    tcflush(fd_, TCIFLUSH);
  }
  if (redraw_if_needed_) redraw_if_needed_();
}

}  // namespace zobrix::posix
