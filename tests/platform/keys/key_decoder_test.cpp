// The key decoder on a table of raw byte strings, fed whole and byte by byte.
#include "platform/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zobrix {
namespace {

constexpr Key Char(char c) {
  return CharKey(static_cast<std::uint8_t>(c));
}
constexpr Key Ext(std::uint8_t scan_code) {
  return ExtendedKey(scan_code);
}
constexpr Key Unknown = ExtendedKey(scan::Unknown);
constexpr Key Enter = CharKey(keys::Enter);
constexpr Key Esc = CharKey(keys::Escape);
constexpr Key Backspace = CharKey(keys::Backspace);
constexpr Key CtrlBackspace = CharKey(keys::CtrlBackspace);

constexpr std::uint8_t F(int n) {
  return static_cast<std::uint8_t>(scan::F1 + n - 1);
}

enum class Source { TerminalErase7F, TerminalErase08, Stream };

struct KeyCase {
  std::string bytes;
  std::vector<Key> keys;
  Source source = Source::TerminalErase7F;
};

KeyDecoder MakeDecoder(Source source) {
  switch (source) {
    case Source::TerminalErase7F:
      return KeyDecoder::ForTerminal(0x7F);
    case Source::TerminalErase08:
      return KeyDecoder::ForTerminal(0x08);
    case Source::Stream:
      break;
  }
  return KeyDecoder::ForStream();
}

std::string Printable(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      shown.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

std::vector<Key> DrainKeys(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.NextKey()) keys.push_back(*key);
  return keys;
}

// All bytes at once, then the input pauses (no further byte in time).
std::vector<Key> DecodeWhole(const KeyCase& c) {
  KeyDecoder decoder = MakeDecoder(c.source);
  decoder.Feed(c.bytes);
  std::vector<Key> keys = DrainKeys(decoder);
  decoder.NoteInputPaused();
  for (const Key& key : DrainKeys(decoder)) keys.push_back(key);
  return keys;
}

// One byte at a time, each read as soon as it comes, the pause only at
// the end: a partial sequence must wait instead of falling apart.
std::vector<Key> DecodeByteByByte(const KeyCase& c) {
  KeyDecoder decoder = MakeDecoder(c.source);
  std::vector<Key> keys;
  for (char byte : c.bytes) {
    decoder.Feed(std::string_view(&byte, 1));
    for (const Key& key : DrainKeys(decoder)) keys.push_back(key);
  }
  decoder.NoteInputPaused();
  for (const Key& key : DrainKeys(decoder)) keys.push_back(key);
  return keys;
}

const std::vector<KeyCase>& KeyCases() {
  static const std::vector<KeyCase> cases = {
      // Printable ASCII as it is.
      {"aZ 9~", {Char('a'), Char('Z'), Char(' '), Char('9'), Char('~')}},
      // Enter from CR or LF, each its own key.
      {"\r", {Enter}},
      {"\n", {Enter}},
      {"x\r\n", {Char('x'), Enter, Enter}},
      // The erase character is Backspace, the other byte Ctrl+Backspace.
      {"\x7F\x08", {Backspace, CtrlBackspace}, Source::TerminalErase7F},
      {"\x08\x7F", {Backspace, CtrlBackspace}, Source::TerminalErase08},
      {"\x08\x7F", {Backspace, CtrlBackspace}, Source::Stream},
      // A lone Esc, and Esc before another Esc or a control byte.
      {"\x1B", {Esc}},
      {"\x1B\x1B", {Esc, Esc}},
      {"\x1B\r", {Esc, Enter}},
      {"\x1B", {Esc}, Source::Stream},
      // Esc followed by a letter at once: Alt and the letter, a key of no use.
      {"\x1Bx", {Unknown}},
      {"\x1Bxy", {Unknown, Char('y')}},
      // CSI cursor keys, with and without modifiers.
      {"\x1B[A\x1B[B\x1B[C\x1B[D",
       {Ext(scan::Up), Ext(scan::Down), Ext(scan::Right), Ext(scan::Left)}},
      {"\x1B[H\x1B[F", {Ext(scan::Home), Ext(scan::End)}},
      {"\x1B[1;5D", {Ext(scan::Left)}},
      {"\x1B[1;2A\x1B[1;3B\x1B[1;5C", {Ext(scan::Up), Ext(scan::Down), Ext(scan::Right)}},
      {"\x1B[1;5H\x1B[1;2F", {Ext(scan::Home), Ext(scan::End)}},
      // SS3 forms (application cursor mode, F1-F4).
      {"\x1BOA\x1BOB\x1BOC\x1BOD",
       {Ext(scan::Up), Ext(scan::Down), Ext(scan::Right), Ext(scan::Left)}},
      {"\x1BOH\x1BOF", {Ext(scan::Home), Ext(scan::End)}},
      {"\x1BOP\x1BOQ\x1BOR\x1BOS", {Ext(F(1)), Ext(F(2)), Ext(F(3)), Ext(F(4))}},
      {"\x1BO5P", {Ext(F(1))}},
      // CSI n ~ forms.
      {"\x1B[1~\x1B[4~", {Ext(scan::Home), Ext(scan::End)}},
      {"\x1B[7~\x1B[8~", {Ext(scan::Home), Ext(scan::End)}},
      {"\x1B[2~\x1B[3~", {Ext(scan::Insert), Ext(scan::Delete)}},
      {"\x1B[5~\x1B[6~", {Ext(scan::PageUp), Ext(scan::PageDown)}},
      {"\x1B[3;5~\x1B[5;2~", {Ext(scan::Delete), Ext(scan::PageUp)}},
      {"\x1B[11~\x1B[12~\x1B[13~\x1B[14~", {Ext(F(1)), Ext(F(2)), Ext(F(3)), Ext(F(4))}},
      {"\x1B[15~\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~",
       {Ext(F(5)), Ext(F(6)), Ext(F(7)), Ext(F(8)), Ext(F(9)), Ext(F(10))}},
      {"\x1B[1;2P\x1B[1;5S", {Ext(F(1)), Ext(F(4))}},
      // The Linux console's F1 to F5.
      {"\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E",
       {Ext(F(1)), Ext(F(2)), Ext(F(3)), Ext(F(4)), Ext(F(5))}},
      // Sequences of no key of ours: one unknown key each, nothing left over.
      {"\x1B[23~\x1B[24~", {Unknown, Unknown}},  // F11, F12
      {"\x1B[Z", {Unknown}},                     // Shift+Tab
      {"\x1B[E\x1BOM", {Unknown, Unknown}},      // keypad 5, keypad Enter
      {"\x1B[200~", {Unknown}},                  // start of a paste
      {"\x1B[<0;10;5M", {Unknown}},              // a mouse report
      {"\x1B[?1;2c", {Unknown}},
      {"\x1B[9~", {Unknown}},
      {"\x1B[2A", {Unknown}},
      {"\x1B[[Z", {Unknown}},
      {"\x1B[1;2;3A", {Unknown}},
      {"\x1B[ q", {Unknown}},
      {"\x1B[", {Unknown}},  // Alt+[ with nothing after it
      {"\x1BO", {Unknown}},  // Alt+O
      {"\x1B[1;5", {Unknown}},
      // A byte that cannot belong to a sequence ends it and counts itself.
      {"\x1B[1\r", {Unknown, Enter}},
      {"\x1B[A\x1B[1;5Dq", {Ext(scan::Up), Ext(scan::Left), Char('q')}},
      // Sequences decode the same from a stream.
      {"\x1B[A\x1BOP", {Ext(scan::Up), Ext(F(1))}, Source::Stream},
      // Beyond ASCII: a whole UTF-8 character is one key.
      {"\xC3\xA9", {Unknown}},
      {"\xE2\x82\xAC", {Unknown}},
      {"\xF0\x9F\x98\x80", {Unknown}},
      {"a\xC3\xA9z", {Char('a'), Unknown, Char('z')}},
      {"\x1B\xC3\xA9", {Unknown}},
      // Broken UTF-8: stray bytes are one key each; a cut-short character
      // is one key and the next byte starts anew.
      {"\x80\xFF", {Unknown, Unknown}},
      {"\xE2\x82z", {Unknown, Char('z')}},
      {"\xE2\x82", {Unknown}},
      // Other control bytes stand for themselves; a zero byte would look
      // like the start of an extended key.
      {"\t\x01", {Char('\t'), Char('\x01')}},
      {std::string("\0", 1), {Unknown}},
  };
  return cases;
}

TEST(KeyDecoderTest, RawBytesGiveTheirDosKeys) {
  for (const KeyCase& c : KeyCases()) {
    EXPECT_EQ(DecodeWhole(c), c.keys) << Printable(c.bytes);
  }
}

TEST(KeyDecoderTest, BytesArrivingOneByOneGiveTheSameKeys) {
  for (const KeyCase& c : KeyCases()) {
    EXPECT_EQ(DecodeByteByByte(c), c.keys) << Printable(c.bytes);
  }
}

TEST(KeyDecoderTest, PartialSequenceWaitsForTheRest) {
  KeyDecoder decoder = KeyDecoder::ForTerminal(0x7F);
  decoder.Feed("\x1B[1;5");
  EXPECT_EQ(decoder.NextKey(), std::nullopt);
  EXPECT_TRUE(decoder.HasPendingBytes());
  decoder.Feed("D");
  EXPECT_EQ(decoder.NextKey(), Ext(scan::Left));
  EXPECT_EQ(decoder.NextKey(), std::nullopt);
  EXPECT_FALSE(decoder.HasPendingBytes());
}

TEST(KeyDecoderTest, LoneEscWaitsUntilNoMoreBytesCameInTime) {
  KeyDecoder decoder = KeyDecoder::ForTerminal(0x7F);
  decoder.Feed("\x1B");
  EXPECT_EQ(decoder.NextKey(), std::nullopt);
  decoder.NoteInputPaused();
  EXPECT_EQ(decoder.NextKey(), Esc);
  // A byte after the pause belongs to a new key.
  decoder.Feed("[");
  EXPECT_EQ(decoder.NextKey(), Char('['));
}

TEST(KeyDecoderTest, EndedInputHandsOutWhatItHoldsThenEscForEveryKey) {
  KeyDecoder decoder = KeyDecoder::ForStream();
  EXPECT_EQ(decoder.NextKey(), std::nullopt);
  decoder.Feed("a\x1B[");
  EXPECT_EQ(decoder.NextKey(), Char('a'));
  EXPECT_EQ(decoder.NextKey(), std::nullopt);
  decoder.NoteInputEnded();
  // The cut sequence is one key that no command takes.
  EXPECT_EQ(decoder.NextKey(), Unknown);
  EXPECT_EQ(decoder.NextKey(), Esc);
  EXPECT_EQ(decoder.NextKey(), Esc);
}

TEST(KeyDecoderTest, RunawaySequenceEndsAsOneUnknownKey) {
  KeyDecoder decoder = KeyDecoder::ForTerminal(0x7F);
  decoder.Feed("\x1B[" + std::string(100, '1') + "A");
  const std::vector<Key> keys = DrainKeys(decoder);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), Unknown);
  // The digits beyond the limit come as digits: nothing is swallowed for good.
  for (std::size_t i = 1; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i], Char('1'));
  EXPECT_EQ(keys.back(), Char('A'));
}

}  // namespace
}  // namespace zobrix
