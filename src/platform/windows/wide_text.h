// Names between the program's UTF-8 and the system's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace zobrix::windows {

// UTF-8 to UTF-16. A lone surrogate written in three bytes (ED A0-BF xx,
// as Utf8FromWide writes it) is that surrogate again. Any other byte that
// is not part of a well-formed UTF-8 sequence (a stray continuation byte, a
// cut-short or overlong sequence, a byte F5h-FFh) becomes the lone low
// surrogate DC00h plus the byte (DC80h-DCFFh). Every byte string comes back
// whole from WideFromUtf8 followed by Utf8FromWide.
std::wstring WideFromUtf8(std::string_view utf8);

// UTF-16 to UTF-8. A lone surrogate DC80h-DCFFh becomes the byte it stands
// for, any other lone surrogate its three bytes, so that a name the system
// gives, even a broken one, names the same file again. Only lone surrogates
// DC80h-DCFFh that together spell UTF-8 come back from WideFromUtf8 as
// what they spell.
std::string Utf8FromWide(std::wstring_view wide);

// The text with ASCII A-Z as a-z, every other character unchanged: the
// system matches names in the work folder in any letter case.
std::wstring LowerAsciiLetters(std::wstring_view text);

}  // namespace zobrix::windows
