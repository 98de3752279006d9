// Where keys come from: the terminal, standard input, or a test script.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>

#include "platform/dos_keys.h"

namespace zobrix {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for one key. Once the input has ended, every wait gets Esc.
  virtual Key WaitForKey() = 0;
};

// Keys given by a test; Esc for every wait once they are used up.
class ScriptedKeys : public KeySource {
 public:
  void Push(Key key) { keys_.push_back(key); }
  // Each byte as a plain key (no decoding).
  void PushText(std::string_view text);
  Key WaitForKey() override;
  std::size_t keys_read() const { return keys_read_; }
  std::size_t keys_left() const { return keys_.size(); }

 private:
  std::deque<Key> keys_;
  std::size_t keys_read_ = 0;
};

}  // namespace zobrix
