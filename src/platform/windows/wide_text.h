// Names between the program's UTF-8 and the system's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace zobrix::windows {

// UTF-8 to UTF-16. A byte that is not part of a well-formed UTF-8 sequence
// (a stray continuation byte, a cut-short or overlong sequence, an encoded
// surrogate, a byte F5h-FFh) becomes the lone low surrogate DC00h plus the
// byte (DC80h-DCFFh), so that every byte string comes back whole from
// WideFromUtf8 followed by Utf8FromWide.
std::wstring WideFromUtf8(std::string_view utf8);

// UTF-16 to UTF-8. A lone surrogate DC80h-DCFFh becomes the byte it stands
// for; any other lone surrogate, which names never hold in practice,
// becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace zobrix::windows
