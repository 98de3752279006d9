// The display that shows nothing, for the test machine.
#include "platform/display.h"

namespace zobrix {

void NullDisplay::WriteBeforeTakeover(std::string_view text) {
  before_takeover_.append(text);
}

}  // namespace zobrix
