// The keyboard in the page: the screen's key events come as the bytes a
// terminal would send, decoded by the same DOS key table as the other
// hosts'; the wait lets the page go on.
#pragma once

#include "platform/keys/key_decoder.h"
#include "platform/keys/key_source.h"

namespace zobrix::web {

class WebKeys : public KeySource {
 public:
  Key WaitForKey() override;
  bool FromTerminal() const override { return true; }

 private:
  // The page sends 7Fh for Backspace, as most terminals do.
  KeyDecoder decoder_ = KeyDecoder::ForTerminal(0x7F);
};

}  // namespace zobrix::web
