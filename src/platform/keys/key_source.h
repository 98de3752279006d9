// Where keys come from: the terminal, standard input, or a test script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/keys/dos_keys.h"

namespace zobrix {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for one key. Once the input has ended, every wait gets Esc.
  virtual Key WaitForKey() = 0;
  // True when someone types the keys (a terminal, a console); false for a
  // pipe or a file, whose keys nobody watches and which may never end.
  virtual bool FromTerminal() const = 0;
};

// Keys given by a test; Esc for every wait once they are used up. They
// stand for a terminal unless the test says they come from a stream.
class ScriptedKeys : public KeySource {
 public:
  void Push(Key key) { keys_.push_back(key); }
  // Each byte as a plain key (no decoding).
  void PushText(std::string_view text) {
    for (char c : text) keys_.push_back(CharKey(static_cast<std::uint8_t>(c)));
  }
  Key WaitForKey() override {
    if (keys_.empty()) return CharKey(keys::Escape);
    ++keys_read_;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool FromTerminal() const override { return from_terminal_; }
  void MarkAsStream() { from_terminal_ = false; }
  std::size_t keys_read() const { return keys_read_; }
  std::size_t keys_left() const { return keys_.size(); }

 private:
  std::deque<Key> keys_;
  std::size_t keys_read_ = 0;
  bool from_terminal_ = true;
};

}  // namespace zobrix
