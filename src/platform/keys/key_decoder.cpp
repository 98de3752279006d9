// Decoding of raw input bytes into DOS keys by small parsers, chosen by
// the first byte. Each parser accepts a key or asks for more bytes.
#include "platform/keys/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

namespace zobrix {

namespace {

constexpr std::uint8_t Esc = 0x1B;
// A sequence that grows past this without ending is one unknown key, so
// that a stray Esc never swallows the input that follows.
constexpr std::size_t MaxSequenceLength = 32;

struct ParsedKey {
  bool need_more;  // the bytes so far may still begin a longer sequence
  Key key;
  std::size_t length;
};

constexpr ParsedKey Accept(Key key, std::size_t length) {
  return {false, key, length};
}
constexpr ParsedKey AcceptUnknown(std::size_t length) {
  return Accept(ExtendedKey(scan::Unknown), length);
}
constexpr ParsedKey NeedMore() {
  return {true, {}, 0};
}

// Reads the bytes held back.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return position_ >= bytes_.size(); }
  std::uint8_t Peek() const { return static_cast<std::uint8_t>(bytes_[position_]); }
  std::uint8_t Take() { return static_cast<std::uint8_t>(bytes_[position_++]); }
  std::size_t position() const { return position_; }
  // The bytes from here that pass the test, up to the longest sequence.
  std::string_view TakeWhile(bool (*passes)(std::uint8_t)) {
    const std::size_t first = position_;
    while (!AtEnd() && passes(Peek()) && position_ < MaxSequenceLength) ++position_;
    return bytes_.substr(first, position_ - first);
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// Final letters of cursor and function keys in CSI and SS3 sequences
// (CSI A, CSI 1;5A, SS3 A, SS3 P ...).
struct LetterKey {
  char code;  // the final byte
  std::uint8_t scan_code;
};
constexpr std::array<LetterKey, 10> SequenceLetterKeys = {{
    {'A', scan::Up},
    {'B', scan::Down},
    {'C', scan::Right},
    {'D', scan::Left},
    {'H', scan::Home},
    {'F', scan::End},
    {'P', scan::F1},
    {'Q', scan::F1 + 1},
    {'R', scan::F1 + 2},
    {'S', scan::F1 + 3},
}};

// The numbers of CSI n ~ sequences (VT220 style, xterm, rxvt, the Linux
// console).
struct NumberedKey {
  int code;  // the number
  std::uint8_t scan_code;
};
constexpr std::array<NumberedKey, 18> TildeSequenceKeys = {{
    {1, scan::Home},
    {2, scan::Insert},
    {3, scan::Delete},
    {4, scan::End},
    {5, scan::PageUp},
    {6, scan::PageDown},
    {7, scan::Home},
    {8, scan::End},
    {11, scan::F1},
    {12, scan::F1 + 1},
    {13, scan::F1 + 2},
    {14, scan::F1 + 3},
    {15, scan::F1 + 4},
    {17, scan::F1 + 5},
    {18, scan::F1 + 6},
    {19, scan::F1 + 7},
    {20, scan::F1 + 8},
    {21, scan::F10},
}};

// The Linux console sends F1 to F5 as CSI [ A to CSI [ E.
constexpr char LinuxConsoleFirstFunctionLetter = 'A';
constexpr char LinuxConsoleLastFunctionLetter = 'E';

bool IsParameterByte(std::uint8_t byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
bool IsIntermediateByte(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
bool IsFinalByte(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool IsPrintableAscii(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x7E;
}

// The scan code of a table's entry with the given code.
template <typename Table>
std::optional<std::uint8_t> FindScanCode(const Table& table, int code) {
  for (const auto& entry : table) {
    if (static_cast<int>(entry.code) == code) return entry.scan_code;
  }
  return std::nullopt;
}

// One number of a sequence: at most 9999; an empty one counts as 0.
// Nothing for private parameters (<, =, >, ?, :), which no key of ours
// uses.
std::optional<int> ReadParameter(std::string_view digits) {
  int value = 0;
  const char* const last = digits.data() + digits.size();
  if (digits.empty()) return value;
  const auto [end, error] = std::from_chars(digits.data(), last, value);
  if (error != std::errc{} || end != last || value > 9999) return std::nullopt;
  return value;
}

// The key of a complete CSI sequence of at most two numbers. Modifiers
// (CSI 1;5D) leave the key as it is.
Key InterpretCsi(std::string_view parameters, bool has_intermediates, std::uint8_t final_byte) {
  const std::size_t separator = std::min(parameters.find(';'), parameters.size());
  const std::optional<int> first = ReadParameter(parameters.substr(0, separator));
  const std::optional<int> second =
      ReadParameter(parameters.substr(std::min(separator + 1, parameters.size())));
  if (has_intermediates || !first || !second) return ExtendedKey(scan::Unknown);
  std::optional<std::uint8_t> scan_code;
  if (final_byte == '~') {
    scan_code = FindScanCode(TildeSequenceKeys, *first);
  } else if (*first <= 1) {
    scan_code = FindScanCode(SequenceLetterKeys, final_byte);
  }
  return ExtendedKey(scan_code.value_or(scan::Unknown));
}

// Nothing when a sequence's final byte comes next. Otherwise the sequence
// grew too long or met a byte that cannot end it (one unknown key), or
// needs more bytes.
std::optional<ParsedKey> CheckFinalByteNext(const ByteReader& in) {
  if (in.position() >= MaxSequenceLength) return AcceptUnknown(in.position());
  if (in.AtEnd()) return NeedMore();
  if (!IsFinalByte(in.Peek())) return AcceptUnknown(in.position());
  return std::nullopt;
}

// After "ESC [ [": the Linux console's F1 to F5.
ParsedKey ParseLinuxConsoleFunctionKey(ByteReader& in) {
  if (in.AtEnd()) return NeedMore();
  const std::uint8_t letter = in.Peek();
  if (!IsPrintableAscii(letter)) return AcceptUnknown(in.position());
  in.Take();
  if (letter < LinuxConsoleFirstFunctionLetter || letter > LinuxConsoleLastFunctionLetter) {
    return AcceptUnknown(in.position());
  }
  return Accept(ExtendedKey(static_cast<std::uint8_t>(scan::F1 + (letter - 'A'))), in.position());
}

// After "ESC [": parameter bytes, intermediate bytes, one final byte. A
// byte that cannot belong to the sequence ends it as an unknown key and
// starts the next key.
ParsedKey ParseCsiBody(ByteReader& in) {
  if (in.AtEnd()) return NeedMore();
  if (in.Peek() == '[') {
    in.Take();
    return ParseLinuxConsoleFunctionKey(in);
  }
  const std::string_view parameters = in.TakeWhile(IsParameterByte);
  const bool has_intermediates = !in.TakeWhile(IsIntermediateByte).empty();
  if (const std::optional<ParsedKey> unfinished = CheckFinalByteNext(in)) return *unfinished;
  const std::uint8_t final_byte = in.Take();
  return Accept(InterpretCsi(parameters, has_intermediates, final_byte), in.position());
}

// After "ESC O": SS3 A-D, H, F and P-S, with the digits some terminals put
// before the letter for modifiers.
ParsedKey ParseSs3Body(ByteReader& in) {
  in.TakeWhile(IsParameterByte);
  if (const std::optional<ParsedKey> unfinished = CheckFinalByteNext(in)) return *unfinished;
  const std::optional<std::uint8_t> scan_code = FindScanCode(SequenceLetterKeys, in.Take());
  return scan_code ? Accept(ExtendedKey(*scan_code), in.position()) : AcceptUnknown(in.position());
}

std::size_t Utf8ContinuationCount(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// A character beyond ASCII: one UTF-8 sequence, or one stray byte, is one
// key that no command takes.
ParsedKey ParseUtf8Character(ByteReader& in) {
  const std::uint8_t lead = in.Take();
  const std::size_t continuations = Utf8ContinuationCount(lead);
  for (std::size_t i = 0; i < continuations; ++i) {
    if (in.AtEnd()) return NeedMore();
    if ((in.Peek() & 0xC0) != 0x80) break;  // cut short: the next byte starts a key of its own
    in.Take();
  }
  return AcceptUnknown(in.position());
}

// Esc and what follows it: CSI and SS3 sequences; Esc with a printable
// character or a further character (Alt held down) as one unknown key; Esc
// before a control byte, such as another Esc, as the Esc key.
ParsedKey ParseEscapeSequence(ByteReader& in) {
  in.Take();
  if (in.AtEnd()) return NeedMore();
  const std::uint8_t next = in.Peek();
  if (next == '[') {
    in.Take();
    return ParseCsiBody(in);
  }
  if (next == 'O') {
    in.Take();
    return ParseSs3Body(in);
  }
  if (IsPrintableAscii(next) || next == 0x7F) return AcceptUnknown(2);
  if (next >= 0x80) return ParseUtf8Character(in);  // with the Esc: one key
  return Accept(CharKey(keys::Escape), 1);
}

// A single ASCII byte.
ParsedKey ParsePlainByte(ByteReader& in, std::uint8_t backspace_byte) {
  const std::uint8_t byte = in.Take();
  if (byte == '\r' || byte == '\n') return Accept(CharKey(keys::Enter), 1);
  if (byte == 0x08 || byte == 0x7F) {
    return Accept(CharKey(byte == backspace_byte ? keys::Backspace : keys::CtrlBackspace), 1);
  }
  // A zero byte would read as the start of an extended key.
  if (byte == 0x00) return AcceptUnknown(1);
  return Accept(CharKey(byte), 1);
}

ParsedKey ParseKey(std::string_view bytes, std::uint8_t backspace_byte) {
  ByteReader in(bytes);
  const auto first = static_cast<std::uint8_t>(bytes.front());
  if (first == Esc) return ParseEscapeSequence(in);
  if (first >= 0x80) return ParseUtf8Character(in);
  return ParsePlainByte(in, backspace_byte);
}

// Bytes that stopped short of a whole sequence and will get no more: a
// lone Esc is the Esc key, anything else one unknown key.
ParsedKey AcceptUnfinished(std::string_view bytes) {
  if (bytes.size() == 1 && static_cast<std::uint8_t>(bytes[0]) == Esc) {
    return Accept(CharKey(keys::Escape), 1);
  }
  return AcceptUnknown(bytes.size());
}

}  // namespace

KeyDecoder KeyDecoder::ForTerminal(std::uint8_t erase_character) {
  return KeyDecoder(erase_character == 0x08 ? 0x08 : 0x7F);
}

KeyDecoder KeyDecoder::ForStream() {
  return KeyDecoder(0x08);
}

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  paused_ = false;
}

void KeyDecoder::NoteInputPaused() {
  paused_ = true;
}

void KeyDecoder::NoteInputEnded() {
  ended_ = true;
  paused_ = true;
}

std::optional<Key> KeyDecoder::NextKey() {
  if (pending_.empty()) {
    if (ended_) return CharKey(keys::Escape);
    return std::nullopt;
  }
  ParsedKey parsed = ParseKey(pending_, backspace_byte_);
  if (parsed.need_more) {
    if (!paused_) return std::nullopt;
    parsed = AcceptUnfinished(pending_);
  }
  pending_.erase(0, parsed.length);
  return parsed.key;
}

}  // namespace zobrix
