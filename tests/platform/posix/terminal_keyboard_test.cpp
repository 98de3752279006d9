// Keys from a pseudo-terminal and from a pipe, and the raw mode around waits.
#include "platform/posix/terminal_keyboard.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace zobrix::posix {
namespace {

// A pseudo-terminal pair; the test types on the master side.
class PseudoTerminal {
 public:
  // The slave can be opened only after grantpt and unlockpt. A failure at any step leaves slave_
  // at -1, which ok() reports. O_NOCTTY keeps the pair from becoming the test process's
  // controlling terminal.
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name != nullptr) slave_ = open(name, O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  // A failed assertion here returns from Type only; the calling test goes on.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

termios ModesOf(int fd) {
  termios modes{};
  EXPECT_EQ(tcgetattr(fd, &modes), 0);
  return modes;
}

// The q is typed together with the Ctrl+Left sequence, so it must stay unread through the first
// wait and survive the change of modes between the two waits.
TEST(TerminalKeyboardTest, SequencesFromTheTerminalAndModesRestoredAfterEachWait) {
  PseudoTerminal pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const termios before = ModesOf(pty.slave());
  // Line editing has to be on at the start, or finding the same modes later would not show that
  // raw mode was undone.
  ASSERT_TRUE(before.c_lflag & ICANON);
  TerminalKeyboard keyboard(pty.slave());
  pty.Type("\x1b[1;5Dq");
  EXPECT_EQ(keyboard.WaitForKey(), ExtendedKey(scan::Left));
  // Read while the keyboard object still exists, so it is the end of the wait that must restore
  // the modes, not the destructor.
  const termios after = ModesOf(pty.slave());
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(keyboard.WaitForKey(), CharKey('q'));
  EXPECT_EQ(ModesOf(pty.slave()).c_lflag, before.c_lflag);
}

TEST(TerminalKeyboardTest, RawModeKeepsSignalsAndDropsEchoAndLineBuffering) {
  PseudoTerminal pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  const termios before = ModesOf(pty.slave());
  {
    // The inner block ends the object's life, and the check after it sees what its destructor
    // restored.
    RawTerminalMode raw(pty.slave());
    const termios modes = ModesOf(pty.slave());
    EXPECT_FALSE(modes.c_lflag & ICANON);
    EXPECT_FALSE(modes.c_lflag & ECHO);
    EXPECT_TRUE(modes.c_lflag & ISIG) << "Ctrl+C still interrupts";
  }
  EXPECT_EQ(ModesOf(pty.slave()).c_lflag, before.c_lflag);
}

// An Esc byte also begins every key sequence, so only the absence of further bytes tells that the
// key was Esc itself.
TEST(TerminalKeyboardTest, LoneEscArrivesAfterTheTimeout) {
  PseudoTerminal pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
  TerminalKeyboard keyboard(pty.slave());
  pty.Type("\x1b");
  EXPECT_EQ(keyboard.WaitForKey(), CharKey(keys::Escape));
}

// The byte equal to the terminal's erase character reads as Backspace and the other as
// Ctrl+Backspace: with erase 0x7F, 0x08 gives CtrlBackspace and 0x7F gives Backspace.
TEST(TerminalKeyboardTest, EraseCharacterComesFromTheTerminal) {
  struct EraseCase {
    cc_t erase;
    Key for_08;
    Key for_7f;
  };
  for (const EraseCase c :
       {EraseCase{0x7F, CharKey(keys::CtrlBackspace), CharKey(keys::Backspace)},
        EraseCase{0x08, CharKey(keys::Backspace), CharKey(keys::CtrlBackspace)}}) {
    PseudoTerminal pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    termios modes = ModesOf(pty.slave());
    modes.c_cc[VERASE] = c.erase;
    // Bytes typed while the terminal still edits lines would be taken by
    // its line editing (the erase character rubs out the byte before it);
    // without it they wait as typed, as during a wait for a key.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    // Set before the keyboard is built, so the new erase character is in place whenever the
    // keyboard looks it up.
    ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &modes), 0);
    TerminalKeyboard keyboard(pty.slave());
    pty.Type("\x08\x7f");
    EXPECT_EQ(keyboard.WaitForKey(), c.for_08) << "erase " << int(c.erase);
    EXPECT_EQ(keyboard.WaitForKey(), c.for_7f) << "erase " << int(c.erase);
  }
}

TEST(TerminalKeyboardTest, StreamGivesItsBytesThenEscForEveryWait) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A pipe has no erase character to ask for, so the meanings are fixed: 0x08 is Backspace and
  // 0x7F is Ctrl+Backspace. The three bytes of the arrow sequence make one key.
  const std::string script = "T\x08\x7f\x1b[A\r";
  ASSERT_EQ(write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  // With the only write end closed, reading past the script meets the end of input instead of
  // blocking.
  close(fds[1]);
  StreamKeys keys(fds[0]);
  EXPECT_EQ(keys.WaitForKey(), CharKey('T'));
  EXPECT_EQ(keys.WaitForKey(), CharKey(keys::Backspace));
  EXPECT_EQ(keys.WaitForKey(), CharKey(keys::CtrlBackspace));
  EXPECT_EQ(keys.WaitForKey(), ExtendedKey(scan::Up));
  EXPECT_EQ(keys.WaitForKey(), CharKey(keys::Enter));
  // The end of input is not reported just once: each further wait gives Esc again, so a caller
  // that keeps asking never hangs.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(keys.WaitForKey(), CharKey(keys::Escape));
  close(fds[0]);
}

// The input ends after four bytes of an unfinished sequence. They come out together as one Unknown
// key, not as separate characters, and the next wait already gives the Esc of an ended stream.
TEST(TerminalKeyboardTest, StreamCutInsideASequenceEndsWithoutHanging) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "\x1b[1;", 4), 4);
  close(fds[1]);
  StreamKeys keys(fds[0]);
  EXPECT_EQ(keys.WaitForKey(), ExtendedKey(scan::Unknown));
  EXPECT_EQ(keys.WaitForKey(), CharKey(keys::Escape));
  close(fds[0]);
}

}  // namespace
}  // namespace zobrix::posix
