// Keys from the page's key events.
#include "platform/web/keys.h"

#include <string_view>

#include "platform/web/host_calls.h"

namespace zobrix::web {

Key WebKeys::WaitForKey() {
  while (true) {
    if (const std::optional<Key> key = decoder_.NextKey()) return *key;
    char bytes[16];
    const int length = WaitForKeyBytes(bytes, sizeof bytes);
    if (length <= 0) continue;
    decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(length)));
    // Each event brings a whole key: a lone Esc is the Esc key.
    decoder_.NoteInputPaused();
  }
}

}  // namespace zobrix::web
