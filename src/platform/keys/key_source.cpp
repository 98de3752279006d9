// Scripted keys for the test machine.
#include "platform/keys/key_source.h"

namespace zobrix {

void ScriptedKeys::PushText(std::string_view text) {
  for (char c : text) keys_.push_back(CharKey(static_cast<std::uint8_t>(c)));
}

Key ScriptedKeys::WaitForKey() {
  if (keys_.empty()) return CharKey(keys::Escape);
  Key key = keys_.front();
  keys_.pop_front();
  ++keys_read_;
  return key;
}

}  // namespace zobrix
