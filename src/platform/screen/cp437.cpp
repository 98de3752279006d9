// Conversion of code page 437 text to UTF-8.
#include "platform/screen/cp437.h"

namespace zobrix {

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) out.append(Cp437Glyph(static_cast<std::uint8_t>(c)));
  return out;
}

std::string ConsoleTextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n' || c == '\b') {
      out.push_back(c);
    } else {
      out.append(Cp437Glyph(static_cast<std::uint8_t>(c)));
    }
  }
  return out;
}

}  // namespace zobrix
