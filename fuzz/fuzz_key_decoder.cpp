// Fuzz target: the key decoder on arbitrary byte streams.
//
// Input: one byte that picks the decoder (bit 0: a terminal, else a
// stream) and seeds the chunk sizes, one byte that is the terminal's erase
// character, then the bytes that arrive.
//
// What must hold, for every input:
// - decoding ends: each key takes at least one byte, so there are never
//   more keys than bytes, and once the input pauses every byte held back
//   comes out as keys and nothing stays pending;
// - the keys do not depend on how the bytes were cut into reads;
// - every key is one that DOS delivers: a character 01h to 7Fh (never a
//   zero byte, never a byte beyond ASCII) or an extended key with a scan
//   code of ours or the code that no command takes;
// - input without Esc and without bytes beyond ASCII is one key per byte:
//   CR and LF Enter, the erase byte Backspace and the other of 08h/7Fh
//   Ctrl+Backspace, a zero byte the unknown key, every other byte itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/keys/key_decoder.h"

namespace zobrix::fuzz {
namespace {

constexpr std::array<std::uint8_t, 13> KnownScanCodes = {
    scan::Unknown, scan::Home,     scan::Up,     scan::PageUp, scan::Left, scan::Right, scan::End,
    scan::Down,    scan::PageDown, scan::Insert, scan::Delete, scan::F1,   scan::F10};

bool IsDosKey(const Key& key) {
  if (!key.extended) return key.code >= 0x01 && key.code <= 0x7F;
  if (key.code >= scan::F1 && key.code <= scan::F10) return true;
  return std::find(KnownScanCodes.begin(), KnownScanCodes.end(), key.code) != KnownScanCodes.end();
}

// Takes every whole key the decoder holds.
void DrainKeys(KeyDecoder& decoder, std::vector<Key>& keys, std::size_t byte_count) {
  while (std::optional<Key> key = decoder.NextKey()) {
    keys.push_back(*key);
    Require(keys.size() <= byte_count, "more keys than bytes");
  }
}

std::vector<Key> DecodeInChunks(KeyDecoder decoder, std::string_view bytes, std::uint8_t seed) {
  std::vector<Key> keys;
  std::size_t at = 0;
  std::uint32_t state = seed + 1u;
  while (at < bytes.size()) {
    state = state * 1103515245u + 12345u;
    const std::size_t chunk = std::min<std::size_t>(1 + (state >> 16) % 9, bytes.size() - at);
    decoder.Feed(bytes.substr(at, chunk));
    at += chunk;
    DrainKeys(decoder, keys, bytes.size());
  }
  decoder.NoteInputPaused();
  DrainKeys(decoder, keys, bytes.size());
  Require(!decoder.HasPendingBytes(), "bytes left pending after the input paused");
  return keys;
}

std::vector<Key> DecodeAtOnce(KeyDecoder decoder, std::string_view bytes) {
  std::vector<Key> keys;
  decoder.Feed(bytes);
  DrainKeys(decoder, keys, bytes.size());
  decoder.NoteInputPaused();
  DrainKeys(decoder, keys, bytes.size());
  Require(!decoder.HasPendingBytes(), "bytes left pending after the input paused");
  return keys;
}

// One key per byte for input without Esc and without bytes beyond ASCII.
std::vector<Key> PlainBytesAsKeys(std::string_view bytes, std::uint8_t backspace_byte) {
  std::vector<Key> keys;
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\r' || byte == '\n') {
      keys.push_back(CharKey(keys::Enter));
    } else if (byte == 0x08 || byte == 0x7F) {
      keys.push_back(CharKey(byte == backspace_byte ? keys::Backspace : keys::CtrlBackspace));
    } else if (byte == 0x00) {
      keys.push_back(ExtendedKey(scan::Unknown));
    } else {
      keys.push_back(CharKey(byte));
    }
  }
  return keys;
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  if (size < 2) return 0;
  const bool terminal = (data[0] & 1) != 0;
  const std::uint8_t erase = data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto make_decoder = [&] {
    return terminal ? KeyDecoder::ForTerminal(erase) : KeyDecoder::ForStream();
  };

  const std::vector<Key> at_once = DecodeAtOnce(make_decoder(), bytes);
  const std::vector<Key> in_chunks = DecodeInChunks(make_decoder(), bytes, data[0]);
  Require(at_once == in_chunks, "keys depend on how the bytes were cut into reads");
  for (const Key& key : at_once) {
    if (!IsDosKey(key)) Fail("a key that DOS never delivers", std::to_string(key.code));
  }

  const bool plain = std::none_of(bytes.begin(), bytes.end(), [](char c) {
    return c == '\x1b' || static_cast<std::uint8_t>(c) >= 0x80;
  });
  if (plain) {
    // A terminal's erase byte is Backspace; any erase byte but 08h counts
    // as 7Fh. A stream has 08h as Backspace.
    const std::uint8_t backspace_byte = terminal && erase != 0x08 ? 0x7F : 0x08;
    Require(at_once == PlainBytesAsKeys(bytes, backspace_byte), "plain bytes decoded wrongly");
  }
  return 0;
}
